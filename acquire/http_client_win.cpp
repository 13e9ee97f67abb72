// The HTTPS client over WinHTTP, bound at run time from the system folder.
//
// WinHTTP has no overall limit per request, so each request carries a watchdog thread that closes
// the request handle at the deadline (which cancels a pending synchronous call on Windows), and
// every blocking step also gets the remaining time as its own WinHTTP timeout, which bounds the
// calls that a closed handle does not interrupt (Wine). Whatever ends the request after the
// deadline, it is reported as the client's time-out error.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <mutex>

#include "acquire/http_client.h"
#include "acquire/machine_root_win.h"
#include "core/format.h"
#include "core/steady_clock.h"
#include "core/sysdll_win.h"
#include "core/text.h"
#include "core/threads.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

struct WinHttpApi {
  decltype(&WinHttpOpen) open = nullptr;
  decltype(&WinHttpCrackUrl) crackUrl = nullptr;
  decltype(&WinHttpConnect) connect = nullptr;
  decltype(&WinHttpOpenRequest) openRequest = nullptr;
  decltype(&WinHttpSetTimeouts) setTimeouts = nullptr;
  decltype(&WinHttpSetOption) setOption = nullptr;
  decltype(&WinHttpSendRequest) sendRequest = nullptr;
  decltype(&WinHttpReceiveResponse) receiveResponse = nullptr;
  decltype(&WinHttpQueryHeaders) queryHeaders = nullptr;
  decltype(&WinHttpQueryDataAvailable) queryDataAvailable = nullptr;
  decltype(&WinHttpReadData) readData = nullptr;
  decltype(&WinHttpCloseHandle) closeHandle = nullptr;
  decltype(&WinHttpSetStatusCallback) setStatusCallback = nullptr;
  decltype(&WinHttpQueryOption) queryOption = nullptr;

  bool complete() const {
    return open && crackUrl && connect && openRequest && setTimeouts && setOption && sendRequest &&
           receiveResponse && queryHeaders && queryDataAvailable && readData && closeHandle &&
           setStatusCallback && queryOption;
  }
};

const WinHttpApi& winHttp() {
  static const WinHttpApi loaded = [] {
    constexpr const wchar_t* dll = L"winhttp.dll";
    WinHttpApi a;
    a.open = win::systemProc<decltype(a.open)>(dll, "WinHttpOpen");
    a.crackUrl = win::systemProc<decltype(a.crackUrl)>(dll, "WinHttpCrackUrl");
    a.connect = win::systemProc<decltype(a.connect)>(dll, "WinHttpConnect");
    a.openRequest = win::systemProc<decltype(a.openRequest)>(dll, "WinHttpOpenRequest");
    a.setTimeouts = win::systemProc<decltype(a.setTimeouts)>(dll, "WinHttpSetTimeouts");
    a.setOption = win::systemProc<decltype(a.setOption)>(dll, "WinHttpSetOption");
    a.sendRequest = win::systemProc<decltype(a.sendRequest)>(dll, "WinHttpSendRequest");
    a.receiveResponse = win::systemProc<decltype(a.receiveResponse)>(dll, "WinHttpReceiveResponse");
    a.queryHeaders = win::systemProc<decltype(a.queryHeaders)>(dll, "WinHttpQueryHeaders");
    a.queryDataAvailable = win::systemProc<decltype(a.queryDataAvailable)>(dll, "WinHttpQueryDataAvailable");
    a.readData = win::systemProc<decltype(a.readData)>(dll, "WinHttpReadData");
    a.closeHandle = win::systemProc<decltype(a.closeHandle)>(dll, "WinHttpCloseHandle");
    a.setStatusCallback = win::systemProc<decltype(a.setStatusCallback)>(dll, "WinHttpSetStatusCallback");
    a.queryOption = win::systemProc<decltype(a.queryOption)>(dll, "WinHttpQueryOption");
    return a;
  }();
  return loaded;
}

struct InternetTraits {
  using type = HINTERNET;
  static type empty() { return nullptr; }
  static void close(type h) { winHttp().closeHandle(h); }
};
using Internet = win::UniqueHandle<InternetTraits>;

// WinHTTP's own codes have their texts in winhttp.dll, not in the system's message table.
Error winHttpError(DWORD code) {
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
        win::systemLibrary(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    win::LocalMem owner(buf);
    if (n > 0 && buf != nullptr) {
      std::wstring text(buf, n);
      while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
      if (!text.empty()) return Error::windows(code, win::narrow(text));
    }
  }
  return windowsError(code);
}

// One request's handles and its deadline. The watchdog closes the request handle when the
// deadline passes; the owner closes everything when the exchange ends.
class Exchange {
 public:
  Exchange(Internet connection, Internet request, SteadyClock::time_point deadline,
           std::chrono::nanoseconds limit)
      : connection_(std::move(connection)), request_(std::move(request)), deadline_(deadline), limit_(limit) {
    watchdog_ = Thread([this] {
      UniqueLock lock(mu_);
      if (!cv_.wait_until(lock, deadline_, [this] { return stopping_; })) {
        expired_ = true;
        request_.reset();
      }
    });
  }
  ~Exchange() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // The request handle for the next call; null once the deadline closed it. Only one request
  // runs at a time in this program, so a closed handle's value is not reused by another request
  // between this check and the call.
  HINTERNET request() {
    std::lock_guard lock(mu_);
    return request_.get();
  }

  // Time left before the deadline, in whole milliseconds rounded up (0 when it has passed).
  DWORD remainingMs() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - SteadyClock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INT_MAX));
  }

  bool expired() {
    std::lock_guard lock(mu_);
    return expired_ || SteadyClock::now() >= deadline_;
  }

  Error timeout() const { return httpTimeoutError(limit_); }

  // Where WinHTTP's status callback collects the secure-failure flags of this request's TLS check.
  DWORD* secureFailureFlags() { return &secureFailure_; }

  // The failure of the call that just returned FALSE: the time-out once the deadline has passed.
  Error failure(DWORD code) { return expired() ? timeout() : winHttpError(code); }

  // Gives the next blocking call at most the remaining time.
  bool boundNextCall(HINTERNET h) {
    const DWORD ms = remainingMs();
    if (ms == 0) return false;
    const int t = static_cast<int>(ms);
    winHttp().setTimeouts(h, t, t, t, t);
    DWORD responseMs = ms;
    winHttp().setOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs, sizeof responseMs);
    return true;
  }

 private:
  Internet connection_;  // closed after the request
  DWORD secureFailure_ = 0;
  Mutex mu_;
  CondVar cv_;
  Internet request_;
  SteadyClock::time_point deadline_;
  std::chrono::nanoseconds limit_;
  bool expired_ = false;
  bool stopping_ = false;
  Thread watchdog_;
};

class WinHttpBody final : public HttpBody {
 public:
  WinHttpBody(std::unique_ptr<Exchange> exchange, std::optional<std::uint64_t> contentLength)
      : exchange_(std::move(exchange)), contentLength_(contentLength) {}

  Result<std::size_t> read(std::span<char> buf) override {
    if (failed_) return failed_;
    if (buf.empty()) return std::size_t{0};
    HINTERNET h = exchange_->request();
    if (h == nullptr || !exchange_->boundNextCall(h)) return fail(exchange_->timeout());
    // Waits for some data and reads only what has arrived, so that every piece is passed on as
    // soon as it is there (a plain read may wait to fill the whole buffer).
    DWORD available = 0;
    if (!winHttp().queryDataAvailable(h, &available)) return fail(exchange_->failure(GetLastError()));
    DWORD got = 0;
    if (available > 0) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>({buf.size(), available, 1u << 20}));
      if (!winHttp().readData(h, buf.data(), want, &got)) return fail(exchange_->failure(GetLastError()));
    }
    received_ += got;
    if (exchange_->expired()) return fail(exchange_->timeout(), got);
    if (got == 0 && contentLength_ && received_ < *contentLength_) {
      return fail(errorf("risposta troncata (%d di %d byte)", received_, *contentLength_));
    }
    return std::size_t{got};
  }

 private:
  Result<std::size_t> fail(Error err, std::size_t got = 0) {
    failed_ = err;
    return Result<std::size_t>(got, std::move(err));
  }

  std::unique_ptr<Exchange> exchange_;
  std::optional<std::uint64_t> contentLength_;
  std::uint64_t received_ = 0;
  Error failed_;
};

std::optional<std::wstring> queryText(HINTERNET h, DWORD what) {
  DWORD bytes = 0;
  winHttp().queryHeaders(h, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                         WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!winHttp().queryHeaders(h, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                              WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

std::optional<std::uint64_t> contentLength(HINTERNET h) {
  auto text = queryText(h, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (wchar_t c : *text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  return n;
}

struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;
};

Result<Target> parseHttpsUrl(const std::string& url) {
  auto wide = win::toWide(url);
  if (!wide.ok()) return wide.err;
  if (wide.value.find(L'\0') != std::wstring::npos) return errorf("indirizzo non valido: %q", url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!winHttp().crackUrl(wide.value.c_str(), 0, 0, &parts)) return errorf("indirizzo non valido: %q", url);
  if (parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0) {
    return errorf("indirizzo non HTTPS: %q", url);
  }
  Target t;
  t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  t.port = parts.nPort;
  t.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr) t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (t.path.empty()) t.path = L"/";
  return t;
}

Result<std::wstring> headerBlock(const HttpHeaders& headers) {
  std::string block;
  for (const auto& [name, value] : headers) {
    if (name.empty() || name.find_first_of(":\r\n", 0) != std::string::npos ||
        value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return errorf("intestazione non valida: %q", name);
    }
    block += name + ": " + value + "\r\n";
  }
  return win::toWide(block);
}

// WinHTTP trusts the roots of the current user too, which the user's programs can add (as an
// intercepting proxy's setup does): the server's chain must also end in a root of the machine's own.
// Through a proxy the tunnel still ends at the server, so the proxy can neither read nor change it.
Error serverOnMachineRoots(HINTERNET request) {
  PCCERT_CONTEXT cert = nullptr;
  DWORD size = sizeof cert;
  if (!winHttp().queryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || cert == nullptr)
    return winHttpError(GetLastError());
  Error err = chainOnMachineRoots(cert, cert->hCertStore);
  freeCertificate(cert);
  return err;
}

// Collects the flags of a failed TLS check into the request's context (the Exchange's field).
void CALLBACK onSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 && info != nullptr &&
      length >= sizeof(DWORD)) {
    *reinterpret_cast<DWORD*>(context) |= *static_cast<DWORD*>(info);
  }
}

bool isRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect's Location leads from `from`: an absolute HTTPS address on an allowed host, or
// a path on the same host.
Result<Target> redirectTarget(const Target& from, const std::wstring& location,
                              const RedirectHosts& allowed) {
  const std::string text = win::narrow(location);
  if (!location.empty() && location[0] == L'/' && (location.size() < 2 || location[1] != L'/')) {
    Target t = from;
    t.path = location;
    return t;
  }
  const std::string absolute = location.rfind(L"//", 0) == 0 ? "https:" + text : text;
  auto t = parseHttpsUrl(absolute);
  if (!t.ok()) return errorf("reindirizzamento non seguito: %v", t.err);
  const std::string host = win::narrow(t.value.host);
  if (!allowed || !allowed(host)) return redirectRefused(host);
  return t;
}

class WinHttpClient final : public HttpClient {
 public:
  WinHttpClient(std::chrono::nanoseconds limit, RedirectHosts redirectTo, bool secureChannelMeansOffline)
      : limit_(limit),
        redirectTo_(std::move(redirectTo)),
        secureChannelMeansOffline_(secureChannelMeansOffline) {}

  Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers) override {
    const auto deadline = SteadyClock::now() + limit_;
    if (!winHttp().complete()) return windowsError(ERROR_PROC_NOT_FOUND);
    auto target = parseHttpsUrl(url);
    if (!target.ok()) return target.err;
    auto extra = headerBlock(headers);
    if (!extra.ok()) return extra.err;
    auto session = sessionHandle();
    if (!session.ok()) return session.err;

    constexpr int kMaxRedirects = 10;
    for (int hop = 0;; ++hop) {
      Hop sent = send(session.value, target.value, extra.value, deadline, true);
      // The revocation servers did not answer: once more without, as for the signature.
      if (sent.revocationUncheckable) sent = send(session.value, target.value, extra.value, deadline, false);
      if (sent.err) return sent.err;
      HINTERNET h = sent.exchange->request();
      if (h == nullptr) return sent.exchange->timeout();
      HttpResponse response;
      DWORD status = 0;
      DWORD size = sizeof status;
      if (!winHttp().queryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return sent.exchange->failure(GetLastError());
      }
      if (isRedirect(status)) {
        const auto location = queryText(h, WINHTTP_QUERY_LOCATION);
        if (!location) return Error::msg("reindirizzamento senza destinazione");
        if (hop == kMaxRedirects) return Error::msg("troppi reindirizzamenti");
        auto next = redirectTarget(target.value, *location, redirectTo_);
        if (!next.ok()) return next.err;
        target = std::move(next);
        continue;
      }
      response.status = static_cast<int>(status);
      response.reason = win::narrow(queryText(h, WINHTTP_QUERY_STATUS_TEXT).value_or(L""));
      const auto length = contentLength(h);
      response.body = std::make_unique<WinHttpBody>(std::move(sent.exchange), length);
      return response;
    }
  }

 private:
  struct Hop {
    Error err;
    bool revocationUncheckable = false;
    std::unique_ptr<Exchange> exchange{};
  };

  // One request to the target, redirects not followed, up to the final response's headers.
  Hop send(HINTERNET session, const Target& target, const std::wstring& block,
           SteadyClock::time_point deadline, bool revocation) {
    Internet connection(winHttp().connect(session, target.host.c_str(), target.port, 0));
    if (!connection) return {winHttpError(GetLastError())};
    Internet request(winHttp().openRequest(connection.get(), L"GET", target.path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           WINHTTP_FLAG_SECURE));
    if (!request) return {winHttpError(GetLastError())};
    // Redirects are followed here, one by one, so that each one's host is looked at first.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!winHttp().setOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy))
      return {winHttpError(GetLastError())};
    // A proxy's (or a server's) login challenge is never answered with the user's Windows logon:
    // the request goes without rather than with credentials.
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    if (!winHttp().setOption(request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon)) {
      return {winHttpError(GetLastError())};
    }
    if (revocation) {
      DWORD feature = WINHTTP_ENABLE_SSL_REVOCATION;
      if (!winHttp().setOption(request.get(), WINHTTP_OPTION_ENABLE_FEATURE, &feature, sizeof feature))
        return {winHttpError(GetLastError())};
    }

    Hop hop;
    hop.exchange = std::make_unique<Exchange>(std::move(connection), std::move(request), deadline, limit_);
    Exchange& exchange = *hop.exchange;
    HINTERNET h = exchange.request();
    if (h == nullptr || !exchange.boundNextCall(h)) return {exchange.timeout()};
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(exchange.secureFailureFlags());
    winHttp().setOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    winHttp().setStatusCallback(h, &onSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    if (!winHttp().sendRequest(h, block.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : block.c_str(),
                               static_cast<DWORD>(block.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      const DWORD code = GetLastError();
      const bool uncheckable = revocation && !exchange.expired() &&
                               (serverRevocationUncheckable(code, *exchange.secureFailureFlags()) ||
                                (secureChannelMeansOffline_ && code == ERROR_WINHTTP_SECURE_CHANNEL_ERROR &&
                                 *exchange.secureFailureFlags() == 0));
      return {exchange.failure(code), uncheckable};
    }
    if (!exchange.boundNextCall(h)) return {exchange.timeout()};
    if (!winHttp().receiveResponse(h, nullptr)) return {exchange.failure(GetLastError())};
    if (Error untrusted = serverOnMachineRoots(h)) return {untrusted};
    return hop;
  }

  // One session for the client's life, opened on first use.
  Result<HINTERNET> sessionHandle() {
    std::lock_guard lock(mu_);
    if (!session_) {
      session_.reset(winHttp().open(L"Darvia-Assistenza", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
      if (!session_) {  // before Windows 8.1 there is no automatic proxy
        session_.reset(winHttp().open(L"Darvia-Assistenza", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
      }
      if (!session_) return winHttpError(GetLastError());
    }
    return session_.get();
  }

  std::chrono::nanoseconds limit_;
  RedirectHosts redirectTo_;
  bool secureChannelMeansOffline_;
  Mutex mu_;
  Internet session_;
};

}  // namespace

std::unique_ptr<HttpClient> newWinHttpClient(std::chrono::nanoseconds limit, RedirectHosts redirectTo,
                                             bool secureChannelMeansOffline) {
  return std::make_unique<WinHttpClient>(limit, std::move(redirectTo), secureChannelMeansOffline);
}

HttpClient& realHttpClient() {
  static auto* client = newWinHttpClient(kHttpRequestLimit).release();
  return *client;
}

HttpClient& realReleaseLookupClient() {
  static auto* client = newWinHttpClient(kReleaseLookupLimit).release();
  return *client;
}

}  // namespace darvia
