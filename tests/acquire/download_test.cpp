#include "acquire/download.h"

#include <gtest/gtest.h>

#include <functional>

#include "acquire/hash.h"
#include "tests/acquire/fake_download.h"
#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::CountingRandom;
using testing::FakeAnswer;
using testing::FakeDownloadFiles;
using testing::FakeHttpClient;
using testing::FakeSystem;

const std::string kApi = "https://api.github.com/repos/rustdesk/rustdesk/releases/latest";
const std::string kAssetUrl =
    "https://github.com/rustdesk/rustdesk/releases/download/1.4.2/rustdesk-1.4.2-x86_64.msi";
// A thousand bytes keep the figures easy to follow: each 100-byte chunk is ten percent.
const std::string kInstaller(1000, 'I');

std::string sha256Of(std::string_view bytes) {
  auto digest = sha256Hex(bytes);
  EXPECT_TRUE(digest.ok()) << digest.err.message();
  return digest.value;
}

std::string releaseJson(std::int64_t size, const std::string& digest = "",
                        const std::string& url = kAssetUrl) {
  std::string asset = "{\"name\": \"rustdesk-1.4.2-x86_64.msi\", \"browser_download_url\": \"" + url +
                      "\", \"size\": " + std::to_string(size);
  if (!digest.empty()) asset += ", \"digest\": " + digest;
  return "{\"tag_name\": \"1.4.2\", \"assets\": [" + asset + "}]}";
}

// Only the body is set, as a single chunk; status and reason phrase keep FakeAnswer's defaults.
FakeAnswer ok(std::string body) {
  FakeAnswer a;
  a.chunks = {std::move(body)};
  return a;
}

// The seams of one download, answering a good release by default.
struct Rig {
  Rig() {
    // Set before the log opens, because the log file read by logText lies below this folder.
    sys.envVars["ProgramData"] = "C:\\ProgramData";
    log.open();
    http.answers[kApi] = ok(releaseJson(1000));
    FakeAnswer asset;
    for (int i = 0; i < 10; ++i)
      asset.chunks.push_back(kInstaller.substr(static_cast<std::size_t>(i) * 100, 100));
    http.answers[kAssetUrl] = asset;
  }

  // The held installer's path; the hold stays in `held`.
  Result<std::string> run() {
    const DownloadEnv env{.http = http,
                          .random = random,
                          .log = log,
                          .reportPrep = [this](const std::string& d) { reports.push_back(d); },
                          .files = files,
                          .maxInstaller = maxInstaller,
                          .digestCompared = &digestCompared};
    auto result = downloadInstaller(env);
    EXPECT_EQ(http.openBodies, 0) << "a response body was left open";
    for (const std::string& path : files.touched) {
      EXPECT_EQ(path.rfind("C:\\ProgramData\\Darvia\\darvia-rustdesk-", 0), 0u)
          << "written outside the installer folder: " << path;
    }
    if (!result.ok()) {
      EXPECT_EQ(files.holds, 0) << "a failed download left its file held";
      return result.err;
    }
    held = std::move(result.value);
    return held->path();
  }

  std::string logText() { return sys.content("C:\\ProgramData\\Darvia\\installazione-assistenza.log"); }

  FakeSystem sys;
  Log log{sys};
  FakeHttpClient http;
  CountingRandom random;
  FakeDownloadFiles files;
  std::vector<std::string> reports;
  std::unique_ptr<InstallerFile> held;
  std::int64_t maxInstaller = kMaxInstallerBytes;
  bool digestCompared = false;  // the download says it matched GitHub's published digest
};

// Inheriting from Rig gives each test a fresh set of fakes and lets it use their names directly.
class Download : public ::testing::Test, protected Rig {};

TEST_F(Download, StreamsTheInstallerIntoANewFolder) {
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(r.value, "C:\\ProgramData\\Darvia\\darvia-rustdesk-a0a1a2a3a4a5a6a7\\rustdesk-1.4.2-x86_64.msi");
  EXPECT_EQ(files.folders,
            std::set<std::string>{"C:\\ProgramData\\Darvia\\darvia-rustdesk-a0a1a2a3a4a5a6a7"});
  EXPECT_EQ(files.files[r.value], kInstaller);
  EXPECT_EQ(files.holds, 1) << "the installer is handed over held";

  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(http.requests[0].url, kApi);
  EXPECT_EQ(http.requests[0].headers,
            (HttpHeaders{{"User-Agent", "Darvia-Assistenza"}, {"Accept", "application/vnd.github+json"}}));
  EXPECT_EQ(http.requests[1].url, kAssetUrl);
  EXPECT_TRUE(http.requests[1].headers.empty());

  EXPECT_NE(logText().find("  download rustdesk-1.4.2-x86_64.msi (1000 byte) da " + kAssetUrl + "\r\n"),
            std::string::npos);
  std::vector<std::string> expected;
  for (int p = 10; p <= 100; p += 10) expected.push_back("Download in corso, " + std::to_string(p) + "%");
  expected.push_back("Download in corso, 100%");
  EXPECT_EQ(reports, expected);
}

TEST_F(Download, TwoCallsLeaveTwoFolders) {
  ASSERT_TRUE(run().ok());
  ASSERT_TRUE(run().ok());
  // The random source goes on counting between the calls, so the second folder gets another name
  // and the first installer is not overwritten.
  EXPECT_EQ(files.folders.size(), 2u);
  EXPECT_EQ(files.files.size(), 2u);
}

TEST_F(Download, FailureTable) {
  const Error cause = Error::msg("connessione rifiutata");
  const struct {
    const char* what;
    std::function<void(Rig&)> setup;
    std::string message;
    std::string cause;  // the wrapped cause's text; empty when nothing is wrapped
  } cases[] = {
      {"API unreachable", [&](Rig& t) { t.http.answers[kApi].requestError = cause; },
       "non riesco a contattare GitHub: connessione rifiutata", "connessione rifiutata"},
      {"API 403",
       [](Rig& t) {
         t.http.answers[kApi].status = 403;
         t.http.answers[kApi].reason = "Forbidden";
       },
       "GitHub ha risposto 403 Forbidden", ""},
      {"API 200 other phrase", [](Rig& t) { t.http.answers[kApi].status = 201; }, "GitHub ha risposto 201 OK",
       ""},
      {"API body cut", [&](Rig& t) { t.http.answers[kApi].readError = cause; },
       "risposta di GitHub non leggibile: connessione rifiutata", "connessione rifiutata"},
      {"no assets", [](Rig& t) { t.http.answers[kApi] = ok("{\"tag_name\": \"1.4.2\"}"); },
       "nell'ultima versione di RustDesk non trovo l'installer per Windows 64 bit", ""},
      {"asset on another host",
       [](Rig& t) {
         t.http.answers[kApi] = ok(releaseJson(1000, "", "https://evil.example/rustdesk-1.0-x86_64.msi"));
       },
       "nell'ultima versione di RustDesk non trovo l'installer per Windows 64 bit", ""},
      {"no protected parent", [&](Rig& t) { t.files.parentError = cause; }, "connessione rifiutata", ""},
      {"folder refused", [&](Rig& t) { t.files.folderError = cause; }, "connessione rifiutata", ""},
      {"random source broken", [&](Rig& t) { t.random.failure = cause; }, "connessione rifiutata", ""},
      {"download unreachable", [&](Rig& t) { t.http.answers[kAssetUrl].requestError = cause; },
       "download non riuscito: connessione rifiutata", "connessione rifiutata"},
      {"download 404",
       [](Rig& t) {
         t.http.answers[kAssetUrl].status = 404;
         t.http.answers[kAssetUrl].reason = "Not Found";
       },
       "download non riuscito: 404 Not Found", ""},
      {"download status without phrase",
       [](Rig& t) {
         t.http.answers[kAssetUrl].status = 500;
         t.http.answers[kAssetUrl].reason = "";
       },
       "download non riuscito: 500", ""},
      {"target refused", [&](Rig& t) { t.files.createError = cause; }, "connessione rifiutata", ""},
      {"body cut", [&](Rig& t) { t.http.answers[kAssetUrl].readError = cause; },
       "download interrotto: connessione rifiutata", "connessione rifiutata"},
      {"disk full", [](Rig& t) { t.files.failWriteAfter = 500; }, "download interrotto: disco pieno",
       "disco pieno"},
      {"short body", [](Rig& t) { t.http.answers[kApi] = ok(releaseJson(1500)); },
       "file scaricato incompleto (1000 di 1500 byte)", ""},
      {"long body", [](Rig& t) { t.http.answers[kApi] = ok(releaseJson(400)); },
       "download interrotto: il server manda più dei 400 byte dichiarati",
       "il server manda più dei 400 byte dichiarati"},
      {"stated size over the cap",
       [](Rig& t) {
         t.maxInstaller = 999;
         t.http.answers[kApi] = ok(releaseJson(1000));
       },
       "l'installer dichiara 1000 byte, oltre il limite di 999", ""},
      {"no size, body over the cap",
       [](Rig& t) {
         t.maxInstaller = 999;
         t.http.answers[kApi] = ok(releaseJson(0));
       },
       "download interrotto: il file supera il limite di 999 byte", "il file supera il limite di 999 byte"},
      {"file can't be held", [&](Rig& t) { t.files.holdError = cause; }, "connessione rifiutata", ""},
  };
  for (const auto& c : cases) {
    Rig t;
    c.setup(t);
    auto r = t.run();
    EXPECT_EQ(r.value, "") << c.what;
    EXPECT_EQ(r.err.message(), c.message) << c.what;
    EXPECT_EQ(r.err.cause().message(), c.cause) << c.what;
  }
}

TEST_F(Download, TheWrappedCauseOfAFailedRequestStaysReachable) {
  // 600 seconds are written as 10m0s in the message.
  const Error timeout = httpTimeoutError(std::chrono::seconds(600));
  http.answers[kAssetUrl].readError = timeout;
  auto r = run();
  EXPECT_EQ(r.err.message(), "download interrotto: nessuna risposta completa entro 10m0s");
  EXPECT_TRUE(hasCause(r.err, timeout.message()));
}

TEST_F(Download, UnreadableDocumentsAreTheReadableError) {
  // Five ways to be unreadable: not JSON, an object where the list belongs, a size given as text,
  // 100000 nested brackets, which must end in an error and not exhaust the stack, and an empty
  // body.
  for (const std::string& body :
       {std::string("<html>rate limited</html>"), std::string("{\"assets\": {}}"),
        std::string("{\"assets\": [{\"size\": \"1000\"}]}"), std::string(100000, '['), std::string("")}) {
    Rig t;
    t.http.answers[kApi] = ok(body);
    auto r = t.run();
    EXPECT_EQ(r.err.message().rfind("risposta di GitHub non leggibile: ", 0), 0u) << r.err.message();
    EXPECT_TRUE(r.err.cause()) << body.substr(0, 30);
    // The document is judged before a folder or file is created, so a bad one leaves nothing on
    // disk.
    EXPECT_TRUE(t.files.touched.empty());
  }
}

TEST_F(Download, AnOversizedDocumentIsRefusedWithoutHoldingItAll) {
  FakeAnswer huge;
  // Blanks before a JSON value are legal, so without the size cap this document would parse and
  // the download would go ahead; only its length can cause the refusal.
  huge.chunks.assign(300, std::string(64 << 10, ' '));  // 19 MiB of blanks before a good document
  huge.chunks.push_back(releaseJson(1000));
  http.answers[kApi] = huge;
  auto r = run();
  EXPECT_EQ(r.err.message(), "risposta di GitHub non leggibile: la risposta supera 512 KiB");
  EXPECT_TRUE(files.touched.empty());
}

// Decoding costs many times the document's size in memory: a document of empty assets only just
// over the cap is refused, one just under it is read.
TEST_F(Download, TheCapOnTheDocumentIsHalfAMebibyte) {
  // Each further asset takes 3 bytes and the ending 4, so the loop stops while the ending still
  // fits and the padding count cannot go below zero. For 524288 bytes the list grows from 12 to
  // 524283, the ending makes 524287, and one blank fills the rest.
  const auto document = [](std::size_t size) {
    std::string doc = "{\"assets\": [";
    while (doc.size() + 7 < size) doc += "{},";
    doc += "{}]}";
    return doc + std::string(size - doc.size(), ' ');  // exactly `size` bytes
  };
  // The limit itself, 524288 bytes, is accepted; one byte more is refused.
  for (const auto& [size, refused] :
       {std::pair{std::size_t{512} << 10, false}, {(std::size_t{512} << 10) + 1, true}}) {
    Rig t;
    t.http.answers[kApi] = ok(document(size));
    // The accepted document fails as well, since empty assets offer no installer; what counts is
    // only whether the message is the one about the cap.
    const std::string message = t.run().err.message();
    EXPECT_EQ(message == "risposta di GitHub non leggibile: la risposta supera 512 KiB", refused)
        << size << ": " << message;
  }
}

// Larger than all the copy's buffers together, arriving in pieces of uneven size: the file gets
// every byte in order, the digest taken as they are written is theirs, and the reports are those
// of reading, one per step of five points.
TEST_F(Download, AnInstallerLargerThanTheCopysBuffersArrivesWholeWithTheSameReports) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 4099);
  http.answers[kApi] =
      ok(releaseJson(static_cast<std::int64_t>(big.size()), "\"sha256:" + sha256Of(big) + "\""));
  FakeAnswer asset;
  for (std::size_t at = 0, n = 1; at < big.size(); at += n, n = n * 7 % 40000 + 1)
    asset.chunks.push_back(big.substr(at, n));
  http.answers[kAssetUrl] = asset;
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_TRUE(files.files[r.value] == big) << "the file differs from the body";
  std::vector<std::string> expected;
  for (int p = 5; p <= 100; p += 5) expected.push_back("Download in corso, " + std::to_string(p) + "%");
  expected.push_back("Download in corso, 100%");
  EXPECT_EQ(reports, expected);
}

// A body comes in small reads (a TLS record each under WinHTTP); the file is written in whole
// pieces of many reads, not once per read.
TEST_F(Download, SmallReadsAreWrittenInWholePieces) {
  const std::string body(1024 * 1024, 'B');
  http.answers[kApi] = ok(releaseJson(static_cast<std::int64_t>(body.size())));
  FakeAnswer asset;
  for (std::size_t at = 0; at < body.size(); at += 16000) asset.chunks.push_back(body.substr(at, 16000));
  http.answers[kAssetUrl] = asset;
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(files.files[r.value], body);
  ASSERT_FALSE(files.writes.empty());
  for (std::size_t i = 0; i + 1 < files.writes.size(); ++i)
    EXPECT_GE(files.writes[i], 128u * 1024) << "write " << i << " of " << files.writes.size();
}

// Not one byte past the stated size, or past the cap when no size is stated, reaches the file;
// a body that ends exactly there is whole.
TEST_F(Download, NoBytePastTheStatedSizeOrTheCapIsWritten) {
  for (const bool stated : {true, false}) {
    SCOPED_TRACE(stated);
    Rig t;
    t.http.answers[kApi] = ok(releaseJson(stated ? 400 : 0));
    if (!stated) t.maxInstaller = 400;
    EXPECT_TRUE(t.run().err);
    ASSERT_EQ(t.files.files.size(), 1u);
    EXPECT_EQ(t.files.files.begin()->second, kInstaller.substr(0, 400));
  }
  Rig exact;
  exact.maxInstaller = 1000;
  exact.http.answers[kApi] = ok(releaseJson(0));
  auto r = exact.run();
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(exact.files.files[r.value], kInstaller);
}

TEST_F(Download, SizeZeroOrMissingMeansNoProgressAndNoSizeCheck) {
  for (const std::string& json :
       {releaseJson(0), std::string("{\"assets\": [{\"name\": \"rustdesk-1.4.2-x86_64.msi\", "
                                    "\"browser_download_url\": \"" +
                                    kAssetUrl + "\"}]}")}) {
    Rig t;
    t.http.answers[kApi] = ok(json);
    auto r = t.run();
    ASSERT_TRUE(r.ok()) << r.err.message();
    EXPECT_TRUE(t.reports.empty());
    EXPECT_EQ(t.files.files[r.value], kInstaller);
  }
}

TEST_F(Download, LaterAssetWithTheRightPrefixIsTaken) {
  http.answers[kApi] = ok(R"({"assets": [
      {"name": "rustdesk-9.9.9-x86_64.msi", "browser_download_url": "https://evil.example/rustdesk/rustdesk/releases/download/x", "size": 5},
      {"name": "RustDesk-1.4.2-x86_64.msi", "browser_download_url": ")" +
                          kAssetUrl + R"(", "size": 5},
      {"name": "rustdesk-1.4.2-x86_64.exe", "browser_download_url": ")" +
                          kAssetUrl + R"(", "size": 5},
      {"name": "rustdesk-1.4.2-x86_64.msi", "browser_download_url": ")" +
                          kAssetUrl + R"(", "size": 1000}]})");
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(http.requests.back().url, kAssetUrl);
}

TEST_F(Download, PublishedDigestMustMatch) {
  const std::string good = sha256Of(kInstaller);
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string digest;  // JSON text of the member, empty: absent
    bool ok;
    bool compared = false;  // the file matched a published digest
  } cases[] = {
      {"", true},
      {"\"sha256:" + good + "\"", true, true},
      {"\"sha256:" + upper + "\"", true, true},
      {"\"sha256:" + std::string(64, '0') + "\"", false},
      {"\"sha256:" + good.substr(1) + "\"", true},  // malformed: ignored
      {"\"md5:" + good + "\"", true},
      {"null", true},
      {"42", true},
      {"{\"sha256\": \"" + std::string(64, '0') + "\"}", true},
  };
  for (const auto& c : cases) {
    Rig t;
    t.http.answers[kApi] = ok(releaseJson(1000, c.digest));
    auto r = t.run();
    EXPECT_EQ(t.digestCompared, c.compared) << c.digest;
    if (c.ok) {
      EXPECT_TRUE(r.ok()) << c.digest << ": " << r.err.message();
    } else {
      EXPECT_EQ(r.err.message(),
                "il file scaricato non corrisponde all'impronta SHA-256 pubblicata da GitHub");
      EXPECT_EQ(r.value, "");
    }
  }
}

// The digest is of the bytes as they were written; the held file must be that same file with that
// length: another file in its place, or the file written again to another length between its
// writing and its hold, is refused whatever the digest says.
TEST_F(Download, AFileOtherThanTheOneWrittenIsRefusedAtItsHold) {
  const std::string path =
      "C:\\ProgramData\\Darvia\\darvia-rustdesk-a0a1a2a3a4a5a6a7\\rustdesk-1.4.2-x86_64.msi";
  struct Case {
    const char* what;
    std::function<void(Rig&)> change;
  };
  const Case cases[] = {
      {"another file of the same length", [&](Rig& t) { t.files.swapped[path] = std::string(1000, 'X'); }},
      {"another file with the same bytes", [&](Rig& t) { t.files.swapped[path] = kInstaller; }},
      {"the same file, longer", [&](Rig& t) { t.files.rewritten[path] = kInstaller + "X"; }},
      {"the same file, shorter", [&](Rig& t) { t.files.rewritten[path] = kInstaller.substr(1); }},
  };
  for (const Case& c : cases) {
    for (const bool digest : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (digest ? ", digest published" : ", no digest"));
      Rig t;
      t.http.answers[kApi] = ok(releaseJson(1000, digest ? "\"sha256:" + sha256Of(kInstaller) + "\"" : ""));
      c.change(t);
      EXPECT_EQ(t.run().err.message(), "il file scaricato è cambiato prima del controllo");
    }
  }
}

TEST_F(Download, SizeIsCheckedBeforeTheDigest) {
  // Both size and digest are wrong here, and the message about the size wins.
  http.answers[kApi] = ok(releaseJson(2000, "\"sha256:" + std::string(64, '0') + "\""));
  EXPECT_EQ(run().err.message(), "file scaricato incompleto (1000 di 2000 byte)");
}

TEST_F(Download, PartialFileIsLeftInPlace) {
  // Three chunks arrive, 300 bytes, and then the read fails; those bytes stay in the file after
  // the error.
  http.answers[kAssetUrl].chunks.resize(3);
  http.answers[kAssetUrl].readError = Error::msg("reset");
  auto r = run();
  EXPECT_EQ(r.err.message(), "download interrotto: reset");
  ASSERT_EQ(files.files.size(), 1u);
  EXPECT_EQ(files.files.begin()->second, kInstaller.substr(0, 300));
}

}  // namespace
}  // namespace darvia
