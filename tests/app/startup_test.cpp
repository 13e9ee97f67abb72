#include "app/startup.h"

#include <gtest/gtest.h>

#include "platform/engine_trouble.h"
#include "tests/support/fake_system.h"
#include "tests/support/recording_window.h"

namespace darvia {
namespace {

using testing::FakeSystem;
using testing::RecordingWindow;

const char* kLogPath = "C:\\ProgramData\\Darvia\\installazione-assistenza.log";
const char* kDataFolder = "C:\\ProgramData\\Darvia\\DarviaAssistenza-WebView";
const char* kGrantedTo = "PC\\mario (S-1-5-21-1-2-3-1001, proprietario della shell)";

// A file system whose folder removals join the window's record of calls, so the order of the
// shutdown steps shows in one timeline.
class TimelineSystem : public FakeSystem {
 public:
  std::vector<std::string>* timeline = nullptr;
  Error removeFailure;
  Error removeTree(std::string_view path) override {
    timeline->push_back("removeTree " + std::string(path));
    if (removeFailure) return removeFailure;
    return FakeSystem::removeTree(path);
  }
};

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    sys.timeline = &window.calls;
    window.onDestroy = [this] { log.logf("durante destroy"); };  // the log is still open here
  }

  StartupEnv env() {
    return StartupEnv{
        .sys = sys,
        .log = log,
        .elevated = [this] { return elevated; },
        .firstInstance = [this] { return claim; },
        .messageBox =
            [this](std::string_view text, std::uint32_t flags) {
              boxes.push_back(std::to_string(flags) + " " + std::string(text));
            },
        .freshDataFolder = [this]() -> Result<BrowserDataFolder> {
          window.calls.push_back("fresh");
          if (freshFailure) return freshFailure;
          return BrowserDataFolder{dataFolder, kGrantedTo};
        },
        .removeDataFolder = [this] { return sys.removeTree(dataFolder); },
        .clearEngineOverrides =
            [this] {
              window.calls.push_back("clear engine overrides");
              return overrides;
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
  InstanceClaim claim = InstanceClaim::First;
  bool engine = true;
  Error engineFailure;
  Error freshFailure;
  std::string dataFolder = kDataFolder;  // empty: no temporary folder
  std::vector<std::string> overrides;
  std::vector<std::string> boxes;
};

const char* kHeader = "======== Darvia Assistenza 1.4 - avvio su PC-TEST ========";
// Where the browser's data folder is, and to whom it is open.
const char* kDataFolderLine =
    "cartella dati del browser C:\\ProgramData\\Darvia\\DarviaAssistenza-WebView, aperta a PC\\mario "
    "(S-1-5-21-1-2-3-1001, proprietario della shell)";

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
  claim = InstanceClaim::OtherCopyShown;
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(sys.dirs.empty());
  EXPECT_TRUE(sys.files.empty());
}

// Something else holding the claim (any program of the session can make the named object first)
// never ends the program silently: the user is told, and nothing else happens.
TEST_F(StartupTest, AClaimTakenWithoutAWindowOfOursIsExplained) {
  claim = InstanceClaim::Blocked;
  EXPECT_EQ(runProgram(env()), 0);  // an orderly refusal, as the others
  EXPECT_EQ(boxes,
            std::vector<std::string>{"48 Questo programma risulta già avviato, ma la sua finestra non si "
                                     "trova.\n\nChiudi le altre copie aperte oppure riavvia il "
                                     "computer, poi riprova."});
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(sys.dirs.empty());
  EXPECT_TRUE(sys.files.empty());
}

TEST_F(StartupTest, NoWebViewIsLoggedAndExplainedWithTheDownloadLink) {
  engine = false;
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"fresh", "clear engine overrides", std::string("create ") + kDataFolder,
                                      std::string("removeTree ") + kDataFolder}));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "16 Su questo computer manca il componente Microsoft Edge WebView2, necessario per la "
                       "finestra di installazione.\n\n"
                       "Installalo da: https://go.microsoft.com/fwlink/p/?LinkId=2124703\n"
                       "poi riavvia questo programma."});
  log.logf("dopo la fine");  // the log is closed
  EXPECT_EQ(logLines(), (std::vector<std::string>{kHeader, kDataFolderLine, "WebView2 non disponibile"}));
}

// The engine failing after it started never just ends the program: the log has the code, the
// user sees the system's text for it, and the exit status says it failed.
TEST_F(StartupTest, EngineFailingWhileStartingIsLoggedShownAndEndsWithStatus1) {
  engineFailure = Error::wrap("CreateCoreWebView2Environment non riuscito: Access denied.",
                              Error::windows(0x80070005u, "Access denied."));
  EXPECT_EQ(runProgram(env()), 1);
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"fresh", "clear engine overrides", std::string("create ") + kDataFolder,
                                      std::string("removeTree ") + kDataFolder}));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "16 Il componente Microsoft Edge WebView2 non è riuscito ad avviarsi.\n\n"
                       "Access denied. (codice 0x80070005)\n\n"
                       "Riavvia questo programma; se l'errore si ripete, riavvia il computer."});
  log.logf("dopo la fine");  // the log is closed
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{kHeader, kDataFolderLine,
                                      "avvio di WebView2 non riuscito (codice 0x80070005): "
                                      "CreateCoreWebView2Environment non riuscito: Access denied."}));
}

// A runtime that is there but cannot be used is as good as none (exit 0), an engine that never
// answered is a failed start (exit 1); either way the user learns what would help, and the log
// says why.
TEST_F(StartupTest, AnUnusableOrSilentEngineIsExplainedWithWhatToDo) {
  const struct {
    const char* name;
    Error failure;
    int status;
    std::vector<std::string> inBox;
    std::string logged;
  } cases[] = {
      {"per-user runtime",
       Error::windows(kRuntimeForUserOnly, "il componente è installato solo per questo utente"),
       0,
       {"installato solo per il tuo utente", "tutto il computer",
        "https://go.microsoft.com/fwlink/p/?LinkId=2124703",
        "tasto destro sul file scaricato → Esegui come amministratore", "installazione offline"},
       "WebView2 non disponibile: il componente è installato solo per questo utente"},
      {"no entry point",
       Error::windows(kEngineIncompatible, "il componente installato non ha la funzione X"),
       0,
       {"non è compatibile con questo programma", "il componente installato non ha la funzione X",
        "Aggiornare WebView2 non basta", "una versione aggiornata"},
       "WebView2 non disponibile: il componente installato non ha la funzione X"},
      {"no answer",
       Error::wrap("CreateCoreWebView2Controller senza risposta dopo 1m0s: Timeout.",
                   Error::windows(kEngineNoAnswer, "Timeout.")),
       1,
       {"non ha risposto", "CreateCoreWebView2Controller senza risposta dopo 1m0s", "codice 0x000005B4",
        "Riavvia il computer", "Esegui come amministratore"},
       "avvio di WebView2 non riuscito (codice 0x000005B4): CreateCoreWebView2Controller senza risposta "
       "dopo 1m0s: Timeout."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sys.files.clear();
    boxes.clear();
    window.calls.clear();
    engineFailure = c.failure;
    EXPECT_EQ(runProgram(env()), c.status);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("16 ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[0].find("aggiornalo"), std::string::npos) << boxes[0];
    for (const std::string& part : c.inBox)
      EXPECT_NE(boxes[0].find(part), std::string::npos) << part << "\n" << boxes[0];
    EXPECT_EQ(logLines(), (std::vector<std::string>{kHeader, kDataFolderLine, c.logged}));
    EXPECT_EQ(window.calls.back(), std::string("removeTree ") + kDataFolder);
  }
}

TEST_F(StartupTest, RunsThePageThenShutsDownInOrder) {
  window.onRun = [this] {
    EXPECT_TRUE(sys.fileExists(std::string(kDataFolder) + "\\EBWebView\\Local State"));
    log.logf("durante il ciclo");
    // A new text size while the program runs fits the window again.
    ASSERT_TRUE(window.textScaleChanged);
    window.textScaleChanged();
  };
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls, (std::vector<std::string>{
                              "fresh",
                              "clear engine overrides",
                              std::string("create ") + kDataFolder,
                              "fit 540x640",
                              "bind host functions",
                              "setHtml 19 bytes",
                              "run",
                              "fit 540x640",
                              "forget password",
                              std::string("removeTree ") + kDataFolder,
                              "destroy",
                          }));
  EXPECT_EQ(window.html, "<html>pagina</html>");
  EXPECT_FALSE(sys.fileExists(std::string(kDataFolder) + "\\EBWebView\\Local State"));
  EXPECT_TRUE(boxes.empty());
  log.logf("dopo la fine");  // the log is closed after the window
  EXPECT_EQ(logLines(), (std::vector<std::string>{kHeader, kDataFolderLine, "durante il ciclo", "chiusura",
                                                  "durante destroy"}));
}

// The browser never starts on a data folder that could not be made fresh (something left there
// that cannot be removed, a link on the way): the reason and its code are logged and shown in a
// text of their own (not the engine's); an orderly refusal, so the exit status is 0.
TEST_F(StartupTest, ADataFolderThatCannotBeMadeFreshStopsTheStart) {
  freshFailure =
      Error::wrap("C:\\ProgramData\\Darvia\\DarviaAssistenza-WebView non rimossa: Directory is not empty.",
                  Error::windows(0x91u, "Directory is not empty."));
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls, std::vector<std::string>{"fresh"});
  EXPECT_EQ(
      boxes,
      std::vector<std::string>{
          "16 Non è stato possibile preparare la cartella dei dati della finestra di "
          "installazione.\n\n"
          "C:\\ProgramData\\Darvia\\DarviaAssistenza-WebView non rimossa: Directory is not empty. (codice "
          "0x00000091)\n\n"
          "Riavvia questo programma; se l'errore si ripete, riavvia il computer."});
  log.logf("dopo la fine");  // the log is closed
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                kHeader,
                "cartella dati del browser non preparata (codice 0x00000091): "
                "C:\\ProgramData\\Darvia\\DarviaAssistenza-WebView non rimossa: Directory is not empty."}));
}

// WEBVIEW2_* variables (extra browser arguments with a debugging port, another runtime) are taken
// away before the engine starts, and the log says which were there.
TEST_F(StartupTest, EngineOverridesAreRemovedAndLoggedBeforeTheEngineStarts) {
  overrides = {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"};
  EXPECT_EQ(runProgram(env()), 0);
  ASSERT_GE(window.calls.size(), 3u);
  EXPECT_EQ(window.calls[1], "clear engine overrides");
  EXPECT_EQ(window.calls[2], std::string("create ") + kDataFolder);
  EXPECT_EQ(logLines().at(2),
            "variabili di WebView2 ignorate e rimosse: WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, "
            "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
}

// What the browser left in its folder and could not be removed is noted; the end goes on.
TEST_F(StartupTest, ADataFolderLeftBehindIsLogged) {
  sys.removeFailure = Error::msg("file in uso");
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(logLines(), (std::vector<std::string>{kHeader, kDataFolderLine,
                                                  "cartella dati del browser non rimossa: file in uso",
                                                  "chiusura", "durante destroy"}));
}

TEST_F(StartupTest, WithoutATemporaryFolderNothingIsRemoved) {
  dataFolder.clear();
  EXPECT_EQ(runProgram(env()), 0);
  EXPECT_EQ(window.calls.at(2), "create ");
  for (const auto& call : window.calls) EXPECT_EQ(call.rfind("removeTree", 0), std::string::npos) << call;
  EXPECT_EQ(logLines().back(), "durante destroy");
}

}  // namespace
}  // namespace darvia
