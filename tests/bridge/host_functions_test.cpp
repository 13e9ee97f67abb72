/*
 * Calls the functions the page reaches by name and checks what each one answers, logs and touches.
 * The rig supplies the view they are bound to, the log, clipboard and launcher that record their
 * effects, and the state they share with a run. A test sets that state, calls a function with a
 * JSON array of arguments, then compares the recorded effects as whole lists, so an extra write or
 * log line fails as a missing one does. Table-driven suites reuse the same fixture for texts,
 * install states and arguments that don't fit.
 */
#include <gtest/gtest.h>

#include "bridge/host_functions.h"
#include "tests/support/installation_rig.h"
#include "tests/support/no_new_tasks_clock.h"

namespace darvia {
namespace {

using json = darvia::Json;
using testing::InstallationRig;

// The rig is a protected base, so test bodies, which gtest compiles as derived classes, use its
// members by plain name.
class HostFunctions : public ::testing::Test, protected InstallationRig {
 protected:
  // Both fields change under resultMu, so a reader holding the same lock never sees the ID of one
  // result with the password of another.
  void setResult(const std::string& id, const std::string& password) {
    std::lock_guard lock(state.resultMu);
    state.resultID = id;
    state.resultPassword = password;
  }
  // The raw text of the whole log, timestamps included: taken before and after a call, it shows
  // that nothing at all was written.
  std::string logText() { return sys.content(log.path()); }
};

// Nothing is bound here: the rig has done it before the body runs.
TEST_F(HostFunctions, AreBoundInTheirOrder) {
  EXPECT_EQ(view.boundNames(),
            (std::vector<std::string>{"dStart", "dConfirm", "dCopy", "dOpenLog", "dClose", "dInfo"}));
}

// `name` becomes the test's suffix, where gtest takes only letters, digits and underscores; `what`
// is the selector sent to dCopy and may therefore be empty.
struct CopyCase {
  const char* name;
  std::string what;
  std::string copied;
};
// gtest finds this overload through the argument's namespace and prints the name in failures,
// instead of the struct's raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface rather than TestWithParam: HostFunctions already derives from Test, and a
// second Test base would be ambiguous.
class CopyTexts : public HostFunctions, public ::testing::WithParamInterface<CopyCase> {};

// The selector is logged as received, even when it falls back to the summary: an empty one leaves
// two spaces before "(ok=true)".
TEST_P(CopyTexts, CopiesTheChosenTextAndLogsOnlyTheSelector) {
  sys.host = "PC-UFFICIO";  // local time 07/03/2024 09:05:41
  setResult("123456789", "Kp5sVx5KyO3mZr3GuDm2");
  EXPECT_EQ(view.call("dCopy", json::array({GetParam().what})).value, true);
  EXPECT_EQ(clipboard.writes(), std::vector<std::string>{GetParam().copied});
  EXPECT_EQ(logLines().back(), "copiato negli appunti: " + GetParam().what + " (ok=true)");
  // Searches the whole log, not just its last line, so a password written by an earlier line is
  // caught too.
  EXPECT_EQ(logText().find("Kp5sVx5KyO3mZr3GuDm2"), std::string::npos) << "the password reached the log";
}

// Lines are separated by CRLF with none after the last; the time stops at minutes, so 09:05:41
// gives 09:05.
const std::string kSummary =
    "PC: PC-UFFICIO\r\nID RustDesk: 123456789\r\nPassword: Kp5sVx5KyO3mZr3GuDm2\r\nInstallato il: 07/03/2024 "
    "09:05";

// Only the exact lower-case "id" and "password" choose a single field; "ID", "Password" and the
// empty text all give the summary.
INSTANTIATE_TEST_SUITE_P(Selectors, CopyTexts,
                         ::testing::Values(CopyCase{"id", "id", "123456789"},
                                           CopyCase{"password", "password", "Kp5sVx5KyO3mZr3GuDm2"},
                                           CopyCase{"all", "all", kSummary},
                                           CopyCase{"upperId", "ID", kSummary},
                                           CopyCase{"empty", "", kSummary},
                                           CopyCase{"other", "Password", kSummary}),
                         [](const auto& info) { return std::string(info.param.name); });

// One second before the new year shows that seconds are cut, not rounded: rounding would give
// 01/01/2026 00:00.
TEST_F(HostFunctions, CopySummaryWithoutComputerNameKeepsItsFourLines) {
  EXPECT_EQ(copySummary("", "987654", "pw", LocalTime{2025, 12, 31, 23, 59, 59}),
            "PC: \r\nID RustDesk: 987654\r\nPassword: pw\r\nInstallato il: 31/12/2025 23:59");
}

// An empty ID means there is no result, even with a password still set.
TEST_F(HostFunctions, CopyWithoutResultTouchesNothing) {
  setResult("", "leftover");
  const auto before = logText();
  EXPECT_EQ(view.call("dCopy", json::array({"all"})).value, false);
  EXPECT_TRUE(clipboard.writes().empty());
  EXPECT_EQ(logText(), before);
}

// Unlike a copy without a result, a refused one does leave a log line, with ok=false.
TEST_F(HostFunctions, RefusedClipboardIsReportedAndLogged) {
  setResult("123456789", "Kp5sVx5KyO3mZr3GuDm2");
  clipboard.refuse = true;
  EXPECT_EQ(view.call("dCopy", json::array({"id"})).value, false);
  EXPECT_EQ(logLines().back(), "copiato negli appunti: id (ok=false)");
}

// `file` and `dir` say what stands at the RustDesk executable's path; `installed` is the text
// "true" or "false", not a JSON boolean.
struct InfoCase {
  const char* name;
  bool file, dir;
  std::string installed;
};
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class Info : public HostFunctions, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(Info, TellsVersionComputerAndWhetherRustDeskIsInstalled) {
  if (GetParam().file) sys.files[ops.rdExe] = "MZ";
  if (GetParam().dir) sys.dirs.insert(ops.rdExe);
  sys.host = "";
  EXPECT_EQ(view.call("dInfo").value,
            (json{{"version", "1.4"}, {"pc", ""}, {"installed", GetParam().installed}}));
}

// A directory at the executable's path does not count as installed.
INSTANTIATE_TEST_SUITE_P(Cases, Info,
                         ::testing::Values(InfoCase{"present", true, false, "true"},
                                           InfoCase{"missing", false, false, "false"},
                                           InfoCase{"directory", false, true, "false"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFunctions, OpenLogStartsNotepadOnTheLogAndLogsNothing) {
  const auto before = logText();
  EXPECT_EQ(view.call("dOpenLog").value, nullptr);
  launcher.fail = true;
  EXPECT_EQ(view.call("dOpenLog").value, nullptr);
  // The failed launch is recorded as well, hence two equal entries; the page gets null both times
  // and can't tell them apart.
  EXPECT_EQ(launcher.opened(),
            std::vector<std::string>(2, "C:\\ProgramData\\Darvia\\installazione-assistenza.log"));
  EXPECT_EQ(logText(), before);
}

TEST_F(HostFunctions, CloseEndsTheMessageLoop) {
  EXPECT_EQ(view.call("dClose").value, nullptr);
  EXPECT_EQ(view.terminateCalls(), 1);
}

// An answer counts only for the question it names, while that question is open, and only once;
// every other answer is dropped and logged.
TEST_F(HostFunctions, ConfirmTakesOnlyTheAnswerToTheOpenQuestion) {
  // "q1" is the id the first question will get, so this also shows that an early answer is not
  // kept for it.
  EXPECT_EQ(view.call("dConfirm", json::array({true, "q1"})).value, nullptr);  // nothing asked yet
  const std::string id = state.questions.open();
  EXPECT_EQ(id, "q1");
  view.call("dConfirm", json::array({true, "q0"}));
  view.call("dConfirm", json::array({true, ""}));
  view.call("dConfirm", json::array({false, id}));
  view.call("dConfirm", json::array({true, id}));  // a second answer to the same question
  // The accepted answer came before the wait, which returns it. The four dropped ones were all
  // true, so a false here proves that none of them counted.
  EXPECT_FALSE(state.questions.wait());
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "risposta ignorata: nessuna domanda aperta \"q1\" (risposta true)",
                            "risposta ignorata: nessuna domanda aperta \"q0\" (risposta true)",
                            "risposta ignorata: nessuna domanda aperta \"\" (risposta true)",
                            "risposta ignorata: nessuna domanda aperta \"q1\" (risposta true)",
                        }));
}

// The flag is set by hand to stand for a run under way; dStart must neither start a second one nor
// clear the flag.
TEST_F(HostFunctions, StartWhileRunningChangesNothing) {
  state.running = 1;
  EXPECT_EQ(view.call("dStart").value, false);
  EXPECT_EQ(state.running.load(), 1);
  EXPECT_EQ(runs.load(), 0);
  // No run was started that could reset the flag, so the test does it.
  state.running = 0;
}

// The page would otherwise wait on its steps for ever: it gets the failure screen, and "Riprova"
// can start again.
TEST_F(HostFunctions, StartThatCannotMakeItsTaskIsAFailedRun) {
  // A second window is bound with the refusing clock; state, log and the rest stay the rig's, so
  // its usual checks still apply.
  testing::NoNewTasksClock noTasks(clock);
  testing::FakeWindow page(&clock);
  BridgeEnv env{state, page, log, sys, noTasks, clipboard, launcher, ops.rdExe, bridge.install, bridge.tell};
  bindHostFunctions(page, env);
  EXPECT_EQ(page.call("dStart").value, false);
  page.drain();
  const std::string message =
      std::string("Errore di sistema durante l'installazione: ") + testing::NoNewTasksClock::refusal().what();
  EXPECT_EQ(page.messages(), std::vector<testing::PageMessage>{testing::failMsg("", message)});
  EXPECT_EQ(page.offThreadEvals(), 0);
  EXPECT_EQ(logLines(), std::vector<std::string>{"ERRORE []: " + message});
  // Left at 1, the flag would make the next dStart answer false, as in
  // StartWhileRunningChangesNothing.
  EXPECT_EQ(state.running.load(), 0);
  EXPECT_EQ(runs.load(), 0);
}

struct MisfitCase {
  const char* name;
  std::string fn;
  json args;
};
void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }

class Misfits : public HostFunctions, public ::testing::WithParamInterface<MisfitCase> {};

// Arguments that don't fit are refused before the function runs: nothing changes.
TEST_P(Misfits, AreRejectedWithoutEffect) {
  // A result and an open question are in place so that a call let through by mistake would show:
  // dCopy would have a text to write, dConfirm a question to answer.
  setResult("123456789", "pw");
  const std::string question = state.questions.open();
  EXPECT_TRUE(view.call(GetParam().fn, GetParam().args).err);
  EXPECT_EQ(state.running.load(), 0);
  EXPECT_TRUE(state.questions.answerOpen(false));  // still open: nothing answered it
  EXPECT_TRUE(clipboard.writes().empty());
  EXPECT_TRUE(launcher.opened().empty());
  EXPECT_EQ(view.terminateCalls(), 0);
}

// Covers too few, too many and wrongly typed arguments, and a bare value instead of an array.
// Nothing is converted: the text "true" and the number 1 are not booleans.
INSTANTIATE_TEST_SUITE_P(
    Calls, Misfits,
    ::testing::Values(MisfitCase{"startWithArgument", "dStart", json::array({true})},
                      MisfitCase{"confirmWithout", "dConfirm", json::array()},
                      MisfitCase{"confirmNoQuestion", "dConfirm", json::array({true})},
                      MisfitCase{"confirmText", "dConfirm", json::array({"true", "q1"})},
                      MisfitCase{"confirmNumber", "dConfirm", json::array({1, "q1"})},
                      MisfitCase{"confirmTwo", "dConfirm", json::array({true, false})},
                      MisfitCase{"confirmThree", "dConfirm", json::array({true, "q1", "q1"})},
                      MisfitCase{"confirmNotArray", "dConfirm", json(true)},
                      MisfitCase{"copyWithout", "dCopy", json::array()},
                      MisfitCase{"copyNumber", "dCopy", json::array({5})},
                      MisfitCase{"copyNull", "dCopy", json::array({nullptr})},
                      MisfitCase{"copyObject", "dCopy", json::array({json::object()})},
                      MisfitCase{"openLogWithArgument", "dOpenLog", json::array({"C:\\Windows\\evil.exe"})},
                      MisfitCase{"closeWithArgument", "dClose", json::array({1})},
                      MisfitCase{"infoWithArgument", "dInfo", json::array({"x"})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia
