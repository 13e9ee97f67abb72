// The page call protocol: a web message either is refused or decodes to a call whose id is a whole
// number from 1 to 2^53-1 and whose args are an array; encoding a decoded call and decoding it again
// gives the same call; the script answering it is plain ASCII, with the result (or the error's
// text, whatever its bytes) embedded as JSON that reads back as the same value.
#include <cstddef>
#include <cstdint>
#include "core/json.h"

#include "core/text.h"
#include "platform/call_protocol.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;
using json = darvia::Json;

namespace {

bool plainAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80 || (c < 0x20 && c != '\n')) return false;
  }
  return true;
}

// The JSON between the answer's fixed head and tail, for call `id` settled with `ok`.
std::string embedded(const std::string& script, std::uint64_t id, bool ok) {
  const std::string head =
      "window.__darviaHost&&window.__darviaHost.settle(" + std::to_string(id) + (ok ? ",true," : ",false,");
  const std::string tail = ");";
  FUZZ_CHECK(script.starts_with(head));
  FUZZ_CHECK(script.ends_with(tail));
  return script.substr(head.size(), script.size() - head.size() - tail.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message = fuzz::asText(data, size);
  const auto call = decodePageCall(message);

  // Whatever arrived, an error carrying its text is answered with a script that is plain ASCII and
  // whose embedded text reads back as the (repaired) text.
  const std::string refusal = answerScript(7, Error::msg(std::string(message)));
  FUZZ_CHECK(plainAscii(refusal));
  const json said = json::parse(embedded(refusal, 7, false), nullptr, false);
  FUZZ_CHECK(said.is_string());
  if (isValidUtf8(message)) FUZZ_CHECK(said.get<std::string>() == message);

  if (!call) return 0;
  FUZZ_CHECK(call->id >= 1 && call->id <= 9007199254740991ull);
  FUZZ_CHECK(call->args.is_array());

  const json again = {{"id", call->id}, {"name", call->name}, {"args", call->args}};
  const auto redecoded = decodePageCall(again.dump());
  FUZZ_CHECK(redecoded.has_value());
  FUZZ_CHECK(redecoded->id == call->id && redecoded->name == call->name && redecoded->args == call->args);

  const std::string answer = answerScript(call->id, Result<json>(call->args));
  FUZZ_CHECK(plainAscii(answer));
  FUZZ_CHECK(json::parse(embedded(answer, call->id, true), nullptr, false) == call->args);

  if (isHostFunctionName(call->name)) {
    const std::string script = hostFunctionScript(call->name);
    FUZZ_CHECK(script.find("var name = \"" + call->name + "\";") != std::string::npos);
  }
  return 0;
}
