#include "pipeline/js.h"

#include "core/format.h"
#include "core/json.h"
#include "core/text.h"

namespace darvia {

std::string encodeScriptJson(const PageArg& arg) {
  // Invalid UTF-8 in a value becomes U+FFFD.
  const std::string text = Json(arg).dump();
  // All members are strings, so these bytes can only stand inside a string literal.
  return replaceAll(replaceAll(text, "\xE2\x80\xA8", "\\u2028"), "\xE2\x80\xA9", "\\u2029");
}

std::string pageScript(std::string_view fn, const PageArg& arg) {
  return format("D.%s(%s)", fn, encodeScriptJson(arg));
}

void js(Window& view, std::string_view fn, const PageArg& arg) {
  view.dispatch([&view, script = pageScript(fn, arg)] { view.eval(script); });
}

void js(Window& view, PageRecord& record, std::string_view fn, const PageArg& arg) {
  view.dispatch([&view, &record, call = PageUpdate{std::string(fn), arg}] {
    record.sent(call.fn, call.arg);
    view.eval(pageScript(call.fn, call.arg));
  });
}

}  // namespace darvia
