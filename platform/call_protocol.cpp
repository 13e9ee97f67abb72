#include "platform/call_protocol.h"

#include <cmath>
#include <vector>

#include "core/text.h"

namespace darvia {

namespace {

using json = Json;

// The largest id a page script counts to without losing precision (2^53 - 1).
constexpr std::uint64_t kMaxCallId = 9007199254740991ull;

// Whether every number inside `value` is finite. A number past the range of a double reads as an
// infinity, which JSON cannot write back (it would reach a function as null); such a call is
// refused. Walked with a list, not recursion: a call's arguments may nest to any depth.
bool numbersFinite(const json& value) {
  std::vector<const json*> pending{&value};
  while (!pending.empty()) {
    const json* v = pending.back();
    pending.pop_back();
    if (v->is_number_float() && !std::isfinite(v->get<double>())) return false;
    if (v->is_array()) {
      for (const auto& item : v->elements()) pending.push_back(&item);
    } else if (v->is_object()) {
      for (const auto& member : v->members()) pending.push_back(&member.second);
    }
  }
  return true;
}

// Shared by all host functions of a document: the table of waiting calls, created by whichever
// function's script runs first, and kept on a property the page cannot overwrite. Host functions
// exist in the top-level document only, where the host answers, and only for the program's own
// page (loaded from text, origin about:blank), never for a document from the network or the disk.
constexpr std::string_view kScript = R"js((function () {
  "use strict";
  if (window.top !== window) return;
  if (/^(https?|file|ftp):$/i.test(window.location.protocol)) return;
  var host = window.__darviaHost;
  if (!host) {
    var waiting = new Map();
    var nextId = 1;
    host = Object.freeze({
      call: function (name, args) {
        return new Promise(function (resolve, reject) {
          var id = nextId++;
          waiting.set(id, { resolve: resolve, reject: reject });
          try {
            window.chrome.webview.postMessage({ id: id, name: name, args: args });
          } catch (e) {
            waiting.delete(id);
            reject(e);
          }
        });
      },
      settle: function (id, ok, value) {
        var call = waiting.get(id);
        if (!call) return;
        waiting.delete(id);
        (ok ? call.resolve : call.reject)(value);
      }
    });
    Object.defineProperty(window, "__darviaHost", { value: host });
  }
  var name = @NAME@;
  window[name] = function () {
    return host.call(name, Array.prototype.slice.call(arguments));
  };
})();
)js";

bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

}  // namespace

bool isHostFunctionName(std::string_view name) {
  if (name.empty() || !isIdentifierStart(name.front())) return false;
  for (char c : name) {
    if (!isIdentifierStart(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string hostFunctionScript(const std::string& name) {
  return replaceAll(kScript, "@NAME@", scriptJson(name));
}

std::optional<PageCall> decodePageCall(std::string_view messageJson) {
  json msg = json::parse(messageJson, nullptr, /*allow_exceptions=*/false);
  if (!msg.is_object()) return std::nullopt;  // also a message that is not JSON (discarded)
  const auto id = msg.find("id");
  const auto name = msg.find("name");
  const auto args = msg.find("args");
  if (id == msg.end() || name == msg.end() || args == msg.end()) return std::nullopt;
  if (!id->is_number_unsigned() || !name->is_string() || !args->is_array()) return std::nullopt;
  const auto n = id->get<std::uint64_t>();
  if (n == 0 || n > kMaxCallId) return std::nullopt;
  if (!numbersFinite(*args)) return std::nullopt;
  return PageCall{n, name->get<std::string>(), std::move(*args)};
}

std::string answerScript(std::uint64_t id, const Result<json>& result) {
  const std::string settled =
      result.ok() ? "true," + scriptJson(result.value) : "false," + scriptJson(result.err.message());
  return "window.__darviaHost&&window.__darviaHost.settle(" + std::to_string(id) + "," + settled + ");";
}

std::string scriptJson(const json& value) { return value.dump(/*ensureAscii=*/true); }

}  // namespace darvia
