#include <gtest/gtest.h>

#include "acquire/http_client.h"
#include "tests/acquire/fixture_win.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;
using testing::onlyLocalhost;
using testing::patternBytes;
using testing::serverUrl;

class WinHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::kitWithoutServer()) GTEST_SKIP() << "no HTTPS test server on this machine (no-https-server)";
    ASSERT_FALSE(base.empty()) << "the HTTPS test server is not running (ctest sets it up)";
  }

  // Reads the whole body in pieces of the given size; the error, if any, ends it.
  static Result<std::string> readAll(HttpBody& body, std::size_t piece = 1000) {
    std::string out;
    std::vector<char> buf(piece);
    for (;;) {
      auto got = body.read(buf);
      // Appended before the error is looked at, so what arrived ahead of a failure is returned
      // beside it; the truncation and stall tests compare both.
      out.append(buf.data(), got.value);
      if (!got.ok()) return Result<std::string>(out, got.err);
      if (got.value == 0) return out;
    }
  }

  std::string base = serverUrl();
  std::unique_ptr<HttpClient> client = testing::wineClient(kHttpRequestLimit);
};

// A root that only the user trusts (which the user's programs can add, as an intercepting proxy
// does) could replace the release document, its digests and the installer: the server's chain must
// end in a root of the machine's own store.
TEST_F(WinHttp, ServerChainMustEndInTheMachinesRoots) {
  const std::string port = testing::fixtureText("port-userca");
  ASSERT_FALSE(port.empty());
  auto r = client->get("https://localhost:" + port + "/bytes/10", {});
  ASSERT_FALSE(r.ok()) << "the request went through on a root only the user trusts";
  EXPECT_EQ(r.err.message(), "il certificato del server non porta a una radice di cui si fida il computer");
  auto machine = client->get(base + "/bytes/10", {});
  ASSERT_TRUE(machine.ok()) << machine.err.message();
  EXPECT_EQ(readAll(*machine.value.body).value, patternBytes(10));
}

// The program's own client: a secure channel error without flags, which a reset handshake gives
// (and Wine gives for the test CA, whose certificates name no revocation list), is not taken for
// "revocation offline", so it is not made once more without revocation checking.
TEST_F(WinHttp, SecureChannelErrorIsNotTakenForOffline) {
  auto program = newWinHttpClient(kHttpRequestLimit, onlyLocalhost);
  auto r = program->get(base + "/bytes/10", {});
  ASSERT_FALSE(r.ok()) << "the request was made again without revocation checking";
  EXPECT_EQ(windowsCodeOf(r.err), std::optional<std::uint32_t>(12157)) << r.err.message();
}

TEST_F(WinHttp, SendsTheRequestHeaders) {
  auto r = client->get(base + "/headers",
                       {{"User-Agent", "Darvia-Assistenza"}, {"Accept", "application/vnd.github+json"}});
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(r.value.status, 200);
  EXPECT_EQ(r.value.reason, "OK");
  auto body = readAll(*r.value.body);
  ASSERT_TRUE(body.ok()) << body.err.message();
  EXPECT_NE(body.value.find("User-Agent: Darvia-Assistenza\n"), std::string::npos) << body.value;
  EXPECT_NE(body.value.find("Accept: application/vnd.github+json\n"), std::string::npos) << body.value;
}

TEST_F(WinHttp, HeaderValuesCannotSmuggleLines) {
  // Sent as it stands, the CR LF would end the Accept line and start a second header, so get has
  // to fail.
  auto r = client->get(base + "/headers", {{"Accept", "x\r\nX-Injected: 1"}});
  EXPECT_FALSE(r.ok());
}

// A redirect to a host the client does not allow is not followed: the error names the host.
TEST_F(WinHttp, RedirectToAnotherHostIsRefusedNamingIt) {
  for (const char* host : {"127.0.0.1", "evil.example"}) {
    SCOPED_TRACE(host);
    auto r = client->get(base + "/redirect-to/" + host + "/bytes/10", {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.err.message(), std::string("reindirizzamento verso un host non ammesso: ") + host);
  }
  auto github =
      testing::wineClient(kHttpRequestLimit, isGitHubHost);  // the program's rule: GitHub's hosts only
  auto r = github->get(base + "/redirect/bytes/10", {});
  EXPECT_TRUE(r.ok()) << "a path on the same host is no other host";
  auto away = github->get(base + "/redirect-to/localhost/bytes/10", {});
  ASSERT_FALSE(away.ok());
  EXPECT_EQ(away.err.message(), "reindirizzamento verso un host non ammesso: localhost");
}

TEST_F(WinHttp, FollowsRedirectsAndStreamsTheBody) {
  // Two redirects stand before the bytes route, and the status seen must be the final 200. At 4096
  // bytes a piece, the 300000 bytes take at least 74 reads.
  auto r = client->get(base + "/redirect/redirect/bytes/300000", {});
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(r.value.status, 200);
  auto body = readAll(*r.value.body, 4096);
  ASSERT_TRUE(body.ok()) << body.err.message();
  EXPECT_TRUE(body.value == patternBytes(300000));
}

// An HTTP error status is still a successful get: 403, 404 and 500 arrive as responses, and the
// caller has to look at status. The %20 in a route stands for a space in the reason phrase.
TEST_F(WinHttp, StatusCodeAndReasonPhrase) {
  const struct {
    const char* route;
    int status;
    const char* text;
  } cases[] = {
      {"/status/403/Forbidden", 403, "403 Forbidden"},
      {"/status/404/Not%20Found", 404, "404 Not Found"},
      {"/status/500/Guasto%20interno", 500, "500 Guasto interno"},
      {"/status/200/Va%20bene", 200, "200 Va bene"},
  };
  for (const auto& c : cases) {
    auto r = client->get(base + c.route, {});
    ASSERT_TRUE(r.ok()) << c.route << ": " << r.err.message();
    EXPECT_EQ(r.value.status, c.status);
    EXPECT_EQ(r.value.statusText(), c.text);
  }
}

TEST_F(WinHttp, ABodyCutShortOfItsLengthIsAnError) {
  auto r = client->get(base + "/truncated/5000/2000", {});
  ASSERT_TRUE(r.ok()) << r.err.message();
  auto body = readAll(*r.value.body);
  EXPECT_EQ(body.value, patternBytes(2000));
  // The length announced 5000 bytes and 2000 came, so the end of the connection must not pass for
  // the end of the body.
  EXPECT_EQ(body.err.message(), "risposta troncata (2000 di 5000 byte)");
}

// With no announced length there is nothing to compare the count with, so here the closed
// connection is a normal end.
TEST_F(WinHttp, ABodyWithoutLengthEndsWithTheConnection) {
  auto r = client->get(base + "/unsized/70000", {});
  ASSERT_TRUE(r.ok()) << r.err.message();
  auto body = readAll(*r.value.body);
  ASSERT_TRUE(body.ok()) << body.err.message();
  EXPECT_TRUE(body.value == patternBytes(70000));
}

TEST_F(WinHttp, TheLimitEndsAStalledBody) {
  // The server stays silent until the client goes away: only the limit can end this read.
  auto shortLimit = testing::wineClient(2s);
  auto r = shortLimit->get(base + "/stall/1000", {});
  ASSERT_TRUE(r.ok()) << r.err.message();
  auto body = readAll(*r.value.body);
  EXPECT_EQ(body.value, patternBytes(1000));
  EXPECT_EQ(body.err.message(), httpTimeoutError(2s).message());
  char buf[10];
  auto again = r.value.body->read(buf);
  EXPECT_EQ(again.err.message(), body.err.message());
}

TEST_F(WinHttp, TheLimitEndsAStalledAnswer) {
  auto shortLimit = testing::wineClient(2s);
  auto r = shortLimit->get(base + "/stall-headers", {});
  EXPECT_EQ(r.err.message(), httpTimeoutError(2s).message());
}

TEST_F(WinHttp, TheLimitCoversTheWholeRequestNotEachRead) {
  // Redirects and headers answered at once; the body never completes.
  auto shortLimit = testing::wineClient(3s);
  auto r = shortLimit->get(base + "/redirect/redirect/stall/500", {});
  ASSERT_TRUE(r.ok()) << r.err.message();
  auto body = readAll(*r.value.body, 100);
  EXPECT_EQ(body.value.size(), 500u);
  EXPECT_EQ(body.err.message(), httpTimeoutError(3s).message());
}

TEST_F(WinHttp, UnusableAddressesAndUnreachableHosts) {
  // Wrong schemes, text that is no URL, a missing host and a port expected to refuse: each must
  // fail in get, with a message to show.
  for (const std::string& url : std::vector<std::string>{"http://localhost/x", "ftp://localhost/x",
                                                         "not a url", "https://", "https://localhost:1/"}) {
    auto r = client->get(url, {});
    EXPECT_FALSE(r.ok()) << url;
    EXPECT_FALSE(r.err.message().empty());
  }
}

TEST_F(WinHttp, TwoRequestsOnOneClientAtOnce) {
  auto a = client->get(base + "/bytes/100000", {});
  auto b = client->get(base + "/bytes/50000", {});
  ASSERT_TRUE(a.ok() && b.ok());
  // Read in the opposite order to the requests, while the first body is still open, so the two
  // responses must not share reading state.
  auto bodyB = readAll(*b.value.body);
  auto bodyA = readAll(*a.value.body);
  EXPECT_TRUE(bodyA.value == patternBytes(100000));
  EXPECT_TRUE(bodyB.value == patternBytes(50000));
}

}  // namespace
}  // namespace darvia
