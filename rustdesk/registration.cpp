/*
 * Tells from RustDesk's own TOML file whether a server is marked as confirmed. serverRegistration
 * reads the file through System and hands its text to registrationIn, which looks up the entry
 * under the name that registrationKey derives. The checks go from file to top-level mark to server
 * entry, and the first that fails decides the state.
 */
#include "rustdesk/registration.h"

#include <charconv>
#include <cstdint>

// Must precede the include: without exceptions, toml::parse returns a result that is tested for
// failure.
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "core/format.h"
#include "core/text.h"
#include "rustdesk/service_config.h"

namespace darvia {

namespace {

constexpr std::string_view kIdPort = ":21116";

// RustDesk asks whether the part parses as a 32-bit signed number.
bool isInt32(std::string_view text) {
  std::int32_t value = 0;
  // from_chars accepts a minus sign but no plus, so one leading plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "10a" stops at the "a" and fails, as does a number beyond 32
  // bits.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string registrationKey(std::string_view serverHost) {
  std::string host(serverHost);
  if (host.find(':') == std::string::npos) host += kIdPort;
  // "id.lan" gives "id", losing the port with the rest; "nas" has no dot and gives "nas:21116".
  const std::string_view first = std::string_view(host).substr(0, host.find('.'));
  return isInt32(first) ? host : std::string(first);
}

RegistrationCheck registrationIn(std::string_view mainFileText, std::string_view serverHost) {
  toml::parse_result parsed = toml::parse(mainFileText);
  if (!parsed) {
    return {Registration::unreadable, format("RustDesk.toml non leggibile (riga %d)",
                                             static_cast<int>(parsed.error().source().begin.line))};
  }
  const toml::table& top = parsed.table();
  // A missing mark yields an empty optional, which differs from true and so counts like false.
  if (top["key_confirmed"].value<bool>() != true) {
    return {Registration::notConfirmed, "key_confirmed non è true"};
  }
  const std::string key = registrationKey(serverHost);
  // Indexing a missing table is harmless here: it yields an empty optional, just as a missing
  // entry does.
  const std::optional<bool> host = top["keys_confirmed"][key].value<bool>();
  if (!host) return {Registration::hostMissing, format("keys_confirmed senza %q", key)};
  if (!*host) return {Registration::hostFalse, format("keys_confirmed.%q = false", key)};
  return {Registration::registered, format("key_confirmed e keys_confirmed.%q = true", key)};
}

RegistrationCheck serverRegistration(System& sys, std::string_view windowsFolder,
                                     std::string_view serverHost) {
  const std::string path = joinPath({serviceConfigFolder(windowsFolder), kRustDeskMainFile});
  const Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return {Registration::noFile, format("%s non leggibile: %v", path, content.err)};
  return registrationIn(content.value, serverHost);
}

}  // namespace darvia
