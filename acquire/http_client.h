#pragma once
// The seam to an HTTPS client: GET with request headers, the final response's status code and
// reason phrase, and its body read as a stream. Redirects are followed. Every request runs under
// the client's overall time limit, which covers connecting, redirects and reading the whole body.
// The Windows implementation is WinHTTP (acquire/http_client_win.cpp).
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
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

// The error of a request that hit its overall time limit.
Error httpTimeoutError(std::chrono::nanoseconds limit);

// A WinHTTP client with the given overall limit per request (Windows builds only).
std::unique_ptr<HttpClient> newWinHttpClient(std::chrono::nanoseconds limit);
// The program's client: WinHTTP with kHttpRequestLimit (Windows builds only).
HttpClient& realHttpClient();

}  // namespace darvia
