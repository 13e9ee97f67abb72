#pragma once
// Host → page: one call of a page function on the page object D, with one JSON object whose
// member values are texts, queued for the UI thread. Callable from any task; calls reach the page
// in the order of the js calls, since the window runs dispatched tasks in the order queued.
#include <map>
#include <string>
#include <string_view>

#include "pipeline/page_record.h"
#include "platform/window.h"

namespace darvia {

// The object as JSON text that is also safe as script source: U+2028 and U+2029, which end a line
// in older script engines, are written as \u2028 and \u2029. Invalid UTF-8 becomes U+FFFD.
std::string encodeScriptJson(const PageArg& arg);
// "D.<fn>(<json>)"
std::string pageScript(std::string_view fn, const PageArg& arg);
// Queues pageScript(fn, arg) for evaluation on the UI thread; returns at once.
void js(Window& view, std::string_view fn, const PageArg& arg);
// The same for a call that is part of what the page shows of the run: the record takes it on the
// UI thread as it goes to the page, in the page's own order.
void js(Window& view, PageRecord& record, std::string_view fn, const PageArg& arg);

}  // namespace darvia
