#pragma once
// Host → page: one call of a page function on the page object D, with one JSON object whose
// member values are texts, queued for the UI thread. Callable from any task; calls reach the page
// in the order of the js calls, since the window runs dispatched tasks in the order queued.
#include <map>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace darvia {

using PageArg = std::map<std::string, std::string>;

// The object as JSON text that is also safe as script source: U+2028 and U+2029, which end a line
// in older script engines, are written as \u2028 and \u2029. Invalid UTF-8 becomes U+FFFD.
std::string encodeScriptJson(const PageArg& arg);
// "D.<fn>(<json>)"
std::string pageScript(std::string_view fn, const PageArg& arg);
// Queues pageScript(fn, arg) for evaluation on the UI thread; returns at once.
void js(Window& view, std::string_view fn, const PageArg& arg);

}  // namespace darvia
