#pragma once
// The call protocol between the page and the host functions bound to the window.
//
// Page side: for every bound name a script, run at each new top-level document before the page's
// own scripts, defines a global function of that name. A call returns a promise and posts the web
// message {"id": <n>, "name": <name>, "args": [<arguments>]}, n counting up from 1 per document.
// Host side: the message is decoded, the function runs, and the answer goes back as a script that
// settles the promise with that id: resolved with the result's JSON, or rejected with the error's
// text. An answer for an id the page does not wait for (another document, a second answer) is
// ignored by the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"

namespace darvia {

// A name the page can call as a global function: an ASCII identifier of letters, digits, _ and $,
// not starting with a digit.
bool isHostFunctionName(std::string_view name);

// The document-creation script that defines the global function `name` (a valid name).
std::string hostFunctionScript(const std::string& name);

struct PageCall {
  std::uint64_t id = 0;
  std::string name;
  Json args;  // always an array
};

// The call in a web message (its JSON text), or nothing when the message is not a well-formed
// call: not JSON, not an object, an id that is not a whole number from 1 to 2^53-1, a name that is
// not a text, or args that are not an array or hold a number too large for a double.
std::optional<PageCall> decodePageCall(std::string_view messageJson);

// The script that settles the page's promise for call `id` with the function's result.
std::string answerScript(std::uint64_t id, const Result<Json>& result);

// JSON text safe to embed in script source: every character outside ASCII is written as a \u
// escape (U+2028 and U+2029 among them, which end a line in script source), invalid UTF-8 becomes
// U+FFFD.
std::string scriptJson(const Json& value);

}  // namespace darvia
