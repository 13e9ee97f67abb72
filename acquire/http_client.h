#pragma once
// The seam to an HTTPS client: GET with request headers, the final response's status code and
// reason phrase, and its body read as a stream. Redirects are followed, to HTTPS on an allowed host
// only (any other is an error naming the host). Every request runs under the client's overall time
// limit, which covers connecting, redirects and reading the whole body. The server's certificate
// is checked for revocation; when that cannot be checked (no answer from the revocation servers)
// the request is made once more without, as the installer's signature check does.
// The Windows implementation is WinHTTP (acquire/http_client_win.cpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace darvia {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A response body. Destroying it closes the response and the request.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // Reads up to buf.size() bytes into buf. value: the bytes read; 0 with no error means the body
  // has ended. A read may deliver bytes and an error together; after an error the body is unusable.
  virtual Result<std::size_t> read(std::span<char> buf) = 0;
};

struct HttpResponse {
  int status = 0;
  std::string reason;  // the reason phrase, e.g. "Forbidden"; may be empty
  std::unique_ptr<HttpBody> body;

  // The status code, a blank and the reason phrase ("403 Forbidden"); just the code when there
  // is no reason phrase.
  std::string statusText() const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends GET to url with the given headers (besides the client's defaults) and returns once the
  // final response's headers have arrived; the body is then read through response.body.
  // Fails for an unusable URL, no connection, TLS trouble or the time limit.
  virtual Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers) = 0;
};

// The overall limit of one request of the program's client.
inline constexpr std::chrono::seconds kHttpRequestLimit{600};
// The limit of asking GitHub about an installer found beside the program: a small document, which a
// network that drops every packet must not turn into minutes of waiting before the question.
inline constexpr std::chrono::seconds kReleaseLookupLimit{30};

// The error of a request that hit its overall time limit.
Error httpTimeoutError(std::chrono::nanoseconds limit);

// The hosts a redirect may lead to.
using RedirectHosts = std::function<bool(std::string_view host)>;
// GitHub's own: github.com, its API host and the hosts that serve its release assets (any case).
bool isGitHubHost(std::string_view host);
// The error of a redirect that is not followed.
Error redirectRefused(std::string_view host);
// Whether a request whose TLS check failed failed only because the certificate's revocation could
// not be checked: WinHTTP's ERROR_WINHTTP_SECURE_CERT_REV_FAILED, or ERROR_WINHTTP_SECURE_FAILURE
// whose secure-failure flags say nothing but WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED; nothing
// else (ERROR_WINHTTP_SECURE_CHANNEL_ERROR, which a reset handshake gives, included).
bool serverRevocationUncheckable(std::uint32_t code, std::uint32_t secureFailureFlags);

// A WinHTTP client with the given overall limit per request whose redirects may lead only to the
// hosts `redirectTo` allows (Windows builds only). Wine reports a revocation it cannot check as
// ERROR_WINHTTP_SECURE_CHANNEL_ERROR without flags: only clients made for Wine's tests
// (secureChannelMeansOffline) count that as offline.
std::unique_ptr<HttpClient> newWinHttpClient(std::chrono::nanoseconds limit,
                                             RedirectHosts redirectTo = isGitHubHost,
                                             bool secureChannelMeansOffline = false);
// The program's client: WinHTTP with kHttpRequestLimit, redirects to GitHub's hosts only (Windows
// builds only).
HttpClient& realHttpClient();
// The same with kReleaseLookupLimit (Windows builds only).
HttpClient& realReleaseLookupClient();

}  // namespace darvia
