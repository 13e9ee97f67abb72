#include "app/startup.h"

#include <gtest/gtest.h>

#include "tests/support/fake_system.h"
#include "tests/support/recording_window.h"

namespace darvia {
namespace {

using testing::FakeSystem;
using testing::RecordingWindow;

const char* kLogPath = "C:\\ProgramData\\Darvia\\installazione-assistenza.log";
const char* kDataFolder = "C:\\Temp\\DarviaAssistenza-WebView";

// A file system whose folder removals join the window's record of calls, so the order of the
// shutdown steps shows in one timeline.
class TimelineSystem : public FakeSystem {
 public:
  std::vector<std::string>* timeline = nullptr;
  bool noTemp = false;
  Error removeFailure;
  Error removeTree(std::string_view path) override {
    timeline->push_back("removeTree " + std::string(path));
    if (removeFailure) return removeFailure;
    return FakeSystem::removeTree(path);
  }
  Result<std::string> tempDir() override {
    if (noTemp) return Error::msg("cartella temporanea sconosciuta");
    return FakeSystem::tempDir();
  }
};

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    sys.envVars["ProgramData"] = "C:\\ProgramData";
    sys.timeline = &window.calls;
    window.onDestroy = [this] { log.logf("durante destroy"); };  // the log is still open here
  }

  StartupEnv env() {
    return StartupEnv{
        .sys = sys,
        .log = log,
        .elevated = [this] { return elevated; },
        .firstInstance = [this] { return first; },
        .messageBox =
            [this](std::string_view text, std::uint32_t flags) {
              boxes.push_back(std::to_string(flags) + " " + std::string(text));
            },
        .freshDataFolder = [this](const std::string& dataFolder) -> Error {
          window.calls.push_back("fresh " + dataFolder);
          return freshFailure;
        },
        .createWindow = [this](const std::string& dataFolder) -> Result<Window*> {
          window.calls.push_back("create " + dataFolder);
          if (engineFailure) return engineFailure;
          if (!engine) return nullptr;
          if (!dataFolder.empty()) sys.files[dataFolder + "\\EBWebView\\Local State"] = "{}";
          return &window;
        },
        .fitWindow =
            [this](Window& w, int width, int height) {
              EXPECT_EQ(&w, &window);
              window.calls.push_back("fit " + std::to_string(width) + "x" + std::to_string(height));
            },
        .bindHostFunctions = [this](Window&) { window.calls.push_back("bind host functions"); },
        .page = [] { return std::string("<html>pagina</html>"); },
        .forgetPassword = [this] { window.calls.push_back("forget password"); },
    };
  }

  // The log's messages without their timestamps.
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    const std::string text = sys.content(kLogPath);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at + 21, end - at - 21));  // "2024-03-07 09:05:41  "
      at = end + 2;
    }
    return lines;
  }

  TimelineSystem sys;
  Log log{sys};
  RecordingWindow window;
  bool elevated = true;
  bool first = true;
  bool engine = true;
  Error engineFailure;
  Error freshFailure;
  std::vector<std::string> boxes;
};

const char* kHeader = "======== Darvia Assistenza 1.4 - avvio su PC-TEST ========";

TEST_F(StartupTest, NotElevatedShowsTheWarningAndNothingElse) {
  elevated = false;
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"48 Questo programma deve essere avviato come amministratore.\n\n"
                                            "Tasto destro sul file → Esegui come amministratore."});
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(sys.dirs.empty());  // no log folder
  EXPECT_TRUE(sys.files.empty());
}

// Two copies would run two installations and remove each other's data folder: the second leaves
// everything to the first, which it has brought to the front.
TEST_F(StartupTest, ASecondCopyEndsAtOnceLeavingNoTrace) {
  first = false;
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(sys.dirs.empty());
  EXPECT_TRUE(sys.files.empty());
}

TEST_F(StartupTest, NoWebViewIsLoggedAndExplainedWithTheDownloadLink) {
  engine = false;
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls, (std::vector<std::string>{std::string("fresh ") + kDataFolder,
                                                    std::string("create ") + kDataFolder,
                                                    std::string("removeTree ") + kDataFolder}));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "16 Su questo computer manca il componente Microsoft Edge WebView2, necessario per la "
                       "finestra di installazione.\n\n"
                       "Installalo da: https://go.microsoft.com/fwlink/p/?LinkId=2124703\n"
                       "poi riavvia questo programma."});
  log.logf("dopo la fine");  // the log is closed
  EXPECT_EQ(logLines(), (std::vector<std::string>{kHeader, "WebView2 non disponibile"}));
}

// The engine failing after it started never just ends the program: the log has the code, the
// user sees the system's text for it, and the exit status says it failed.
TEST_F(StartupTest, EngineFailingWhileStartingIsLoggedShownAndEndsWithStatus1) {
  engineFailure = Error::wrap("CreateCoreWebView2Environment non riuscito: Access denied.",
                              Error::windows(0x80070005u, "Access denied."));
  EXPECT_EQ(runProgram(env()), 1);
  EXPECT_EQ(window.calls, (std::vector<std::string>{std::string("fresh ") + kDataFolder,
                                                    std::string("create ") + kDataFolder,
                                                    std::string("removeTree ") + kDataFolder}));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "16 Il componente Microsoft Edge WebView2 non è riuscito ad avviarsi.\n\n"
                       "Access denied. (codice 0x80070005)\n\n"
                       "Riavvia questo programma; se l'errore si ripete, riavvia il computer."});
  log.logf("dopo la fine");  // the log is closed
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{kHeader,
                                      "avvio di WebView2 non riuscito (codice 0x80070005): "
                                      "CreateCoreWebView2Environment non riuscito: Access denied."}));
}

TEST_F(StartupTest, RunsThePageThenShutsDownInOrder) {
  window.onRun = [this] {
    EXPECT_TRUE(sys.fileExists(std::string(kDataFolder) + "\\EBWebView\\Local State"));
    log.logf("durante il ciclo");
  };
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls, (std::vector<std::string>{
                              std::string("fresh ") + kDataFolder,
                              std::string("create ") + kDataFolder,
                              "fit 540x640",
                              "bind host functions",
                              "setHtml 19 bytes",
                              "run",
                              "forget password",
                              std::string("removeTree ") + kDataFolder,
                              "destroy",
                          }));
  EXPECT_EQ(window.html, "<html>pagina</html>");
  EXPECT_FALSE(sys.fileExists(std::string(kDataFolder) + "\\EBWebView\\Local State"));
  EXPECT_TRUE(boxes.empty());
  log.logf("dopo la fine");  // the log is closed after the window
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{kHeader, "durante il ciclo", "chiusura", "durante destroy"}));
}

// The browser never starts on a data folder that could not be made fresh (something left there
// that cannot be removed, a link on the way): the reason is logged and shown, the exit status
// says it failed.
TEST_F(StartupTest, ADataFolderThatCannotBeMadeFreshStopsTheStart) {
  freshFailure = Error::wrap("C:\\Temp\\DarviaAssistenza-WebView non rimossa: Access denied.",
                             Error::windows(0x80070005u, "Access denied."));
  EXPECT_EQ(runProgram(env()), 1);
  EXPECT_EQ(window.calls, std::vector<std::string>{std::string("fresh ") + kDataFolder});
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "16 Il componente Microsoft Edge WebView2 non è riuscito ad avviarsi.\n\n"
                       "Access denied. (codice 0x80070005)\n\n"
                       "Riavvia questo programma; se l'errore si ripete, riavvia il computer."});
  log.logf("dopo la fine");  // the log is closed
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            kHeader,
                            "cartella dati del browser non preparata: C:\\Temp\\DarviaAssistenza-WebView "
                            "non rimossa: Access denied."}));
}

// What the browser left in its folder and could not be removed is noted; the end goes on.
TEST_F(StartupTest, ADataFolderLeftBehindIsLogged) {
  sys.removeFailure = Error::msg("file in uso");
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{kHeader, "cartella dati del browser non rimossa: file in uso",
                                      "chiusura", "durante destroy"}));
}

TEST_F(StartupTest, WithoutATemporaryFolderNothingIsRemoved) {
  sys.noTemp = true;
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls.front(), "create ");
  for (const auto& call : window.calls) EXPECT_EQ(call.rfind("removeTree", 0), std::string::npos) << call;
  EXPECT_EQ(logLines().back(), "durante destroy");
}

}  // namespace
}  // namespace darvia
