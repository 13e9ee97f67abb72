#pragma once
// Where the acquisition suite's test world lives (see https_fixture.py): the local HTTPS server's
// address and the signed files, found through DARVIA_ACQUIRE_FIXTURE (tests/support/fixture_path_win.h).
#include <windows.h>

#include <string>
#include <string_view>

#include "acquire/http_client.h"
#include "core/base64.h"
#include "core/system.h"
#include "core/text.h"
#include "tests/support/fixture_path_win.h"

namespace darvia::testing {

inline std::string fixtureDir() { return fixtureFolder("DARVIA_ACQUIRE_FIXTURE"); }

inline std::string fixtureFile(const std::string& name) { return fixtureDir() + "\\" + name; }

// A text file of the fixture, blanks at both ends removed; empty when it can't be read.
inline std::string fixtureText(const std::string& name) {
  auto text = realSystem().readFile(fixtureFile(name));
  return text.ok() ? std::string(trimSpace(text.value)) : std::string();
}

// The test server's only host, the one host the tests' clients may be redirected to.
inline bool onlyLocalhost(std::string_view host) { return host == "localhost"; }

// A WinHTTP client for the test server under Wine, which reports the revocation it cannot check
// for the test CA (whose certificates name no revocation list) as a secure channel error.
inline std::unique_ptr<HttpClient> wineClient(std::chrono::nanoseconds limit,
                                              RedirectHosts redirectTo = onlyLocalhost) {
  return newWinHttpClient(limit, std::move(redirectTo), true);
}

// True where the fixture's files are there without the server (the Windows kit's runner on a
// machine without Python says so): the cases that need the server skip themselves.
inline bool kitWithoutServer() {
  return !fixtureDir().empty() && realSystem().fileExists(fixtureFile("no-https-server"));
}

// "https://localhost:<port>", or empty when the fixture is not set up.
inline std::string serverUrl() {
  if (fixtureDir().empty()) return {};
  auto port = realSystem().readFile(fixtureFile("port"));
  if (!port.ok()) return {};
  return "https://localhost:" + std::string(trimSpace(port.value));
}

// The server route that answers with these bytes as JSON.
inline std::string jsonRoute(std::string_view json) {
  std::string b64 = base64Encode(json);
  for (char& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "/json/" + b64;
}

// The server's pattern bytes: (7 * i + 3) mod 256.
inline std::string patternBytes(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((7 * i + 3) % 256);
  return out;
}

}  // namespace darvia::testing
