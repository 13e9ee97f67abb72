#include "rustdesk/registration.h"

#include <charconv>
#include <cstdint>

#include "core/format.h"
#include "core/text.h"
#include "rustdesk/service_config.h"
#include "rustdesk/toml_reader.h"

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

bool isHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// RustDesk's is_ipv6_str, whose pattern is anchored only at its start for a bare address: up to
// four hex digits, one or two colons, a hex digit. (Its bracketed form starts with '[', which
// check_port leaves as it is either way.)
bool looksIPv6(std::string_view host) {
  std::size_t i = 0;
  while (i < host.size() && i < 5 && isHex(host[i])) ++i;
  if (i == 0 || i > 4 || i >= host.size() || host[i] != ':') return false;
  if (++i < host.size() && host[i] == ':') ++i;
  return i < host.size() && isHex(host[i]);
}

}  // namespace

std::string registrationKey(std::string_view serverHost) {
  std::string host(serverHost);
  if (looksIPv6(host) && host.front() != '[') {
    host = "[" + host + "]" + std::string(kIdPort);
  } else if (host.find(':') == std::string::npos) {
    host += kIdPort;
  }
  const std::string_view first = std::string_view(host).substr(0, host.find('.'));
  return isInt32(first) ? host : std::string(first);
}

RegistrationCheck registrationIn(std::string_view mainFileText, std::string_view serverHost) {
  const Result<TomlTable> top = tomlTable(mainFileText, "");
  const Result<TomlTable> hosts = tomlTable(mainFileText, "keys_confirmed");
  if (!top.ok()) return {Registration::unreadable, format("RustDesk.toml non leggibile: %s", top.err)};
  if (!hosts.ok()) return {Registration::unreadable, format("RustDesk.toml non leggibile: %s", hosts.err)};
  const TomlValue confirmed{TomlValue::Kind::boolean, "true"};
  const auto key = top.value.find("key_confirmed");
  if (key == top.value.end() || key->second != confirmed) {
    return {Registration::notConfirmed, "key_confirmed non è true"};
  }
  const std::string name = registrationKey(serverHost);
  const auto host = hosts.value.find(name);
  if (host == hosts.value.end() || host->second.kind != TomlValue::Kind::boolean) {
    return {Registration::hostMissing, format("keys_confirmed senza %q", name)};
  }
  if (host->second != confirmed) return {Registration::hostFalse, format("keys_confirmed.%q = false", name)};
  return {Registration::registered, format("key_confirmed e keys_confirmed.%q = true", name)};
}

RegistrationCheck serverRegistration(System& sys, std::string_view windowsFolder,
                                     std::string_view serverHost) {
  const std::string path = joinPath({serviceConfigFolder(windowsFolder), kRustDeskMainFile});
  const Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return {Registration::noFile, format("%s non leggibile: %v", path, content.err)};
  return registrationIn(content.value, serverHost);
}

}  // namespace darvia
