#include "rustdesk/process_runner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <thread>

#include "core/error.h"
#include "core/threads.h"
#include "tests/rustdesk/rdsim_win.h"
#include "tests/support/process_env_win.h"

namespace darvia {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using namespace rdtest;

ProcessOutcome child(std::vector<std::string> args, Clock::Duration limit = seconds(20)) {
  return realProcessRunner().run(procChild(), args, limit);
}

// The arguments the child received, decoded from its hex lines of the given kind.
std::vector<std::string> echoed(const std::string& output, const std::string& kind) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  while ((pos = output.find(kind + ":", pos)) != std::string::npos) {
    pos += kind.size() + 1;
    std::string arg;
    for (; pos + 1 < output.size() && output[pos] != '\n'; pos += 2) {
      arg += static_cast<char>(std::stoi(output.substr(pos, 2), nullptr, 16));
    }
    args.push_back(arg);
  }
  return args;
}

TEST(ProcessRunner, StdoutAndStderrArriveInOneBufferInOrder) {
  const ProcessOutcome got = child({"interleave"});
  EXPECT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.output, "out1err1out2err2");
}

TEST(ProcessRunner, ArgumentsReachTheChildExactly) {
  const std::vector<std::string> args = {
      "",
      " ",
      "a b",
      "\"",
      "\\",
      "\\\\",
      "trailing\\",
      "trail space \\",
      "\\\"quoted\\\"",
      "\"\"",
      "a=b",
      "--config=x y",
      "\t",
      "caffè ☕ 😀",
      "C:\\Program Files\\RustDesk\\",
      "0nI9EWZw+/=",
  };
  std::vector<std::string> all = {"echo-args"};
  all.insert(all.end(), args.begin(), args.end());
  const ProcessOutcome got = child(all);
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(echoed(got.output, "crt"), args);
  EXPECT_EQ(echoed(got.output, "shell"), args);
}

TEST(ProcessRunner, ArgumentThatIsNotUtf8IsRefusedBeforeStarting) {
  const ProcessOutcome got = child({"echo-args", "bad\xff"});
  EXPECT_TRUE(got.err);
  EXPECT_EQ(got.output, "");
}

TEST(ProcessRunner, NonZeroStatusAndStartFailuresAreErrors) {
  ProcessOutcome got = child({"exit", "3"});
  EXPECT_EQ(got.output, "bye\n");
  EXPECT_EQ(got.err.message(), "il processo è uscito con codice 3");

  got = realProcessRunner().run(rdsimDir() + "\\no-such-program.exe", {"--get-id"}, seconds(5));
  EXPECT_EQ(got.output, "");
  EXPECT_TRUE(got.err);
  EXPECT_TRUE(windowsCodeOf(got.err).has_value());

  got = child({"silent"});
  EXPECT_FALSE(got.err);
  EXPECT_EQ(got.output, "");
}

TEST(ProcessRunner, LargeBinaryOutputIsCappedAndDrainedToTheEnd) {
  ProcessOutcome got = child({"big", "3000"});
  ASSERT_FALSE(got.err) << got.err.message();
  ASSERT_EQ(got.output.size(), 3003u);
  EXPECT_EQ(got.output.substr(3000), "END");
  for (std::size_t i : {0u, 1u, 2u, 96u, 200u}) {
    EXPECT_EQ(static_cast<unsigned char>(got.output[i]), i % 97 == 96 ? '\n' : ((i * 131) & 0xFF)) << i;
  }
  got = child({"big", "6000000"}, seconds(60));  // the child must not block on a full pipe
  EXPECT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.output.size(), std::size_t{1} << 20);
}

TEST(ProcessRunner, LimitKillsTheChildAndItsGrandchildHoldingThePipe) {
  const auto started = std::chrono::steady_clock::now();
  const ProcessOutcome got = child({"hang"}, milliseconds(1500));
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(10));  // did not wait for the grandchild
  EXPECT_EQ(got.err.message(), "il processo non è terminato entro 1.5s ed è stato interrotto");
  const std::vector<DWORD> pids = pidsIn(got.output);
  ASSERT_EQ(pids.size(), 2u) << got.output;
  EXPECT_TRUE(processGone(pids[0]));
  EXPECT_TRUE(processGone(pids[1]));
}

// The answer is what the program wrote up to its end, whether or not what it started holds the
// pipe; what it left running would keep this program's elevated token, so it is ended.
TEST(ProcessRunner, AnswerComesAtTheEndAndWhatTheChildLeftIsEnded) {
  for (const char* mode : {"orphan", "detached"}) {
    const ProcessOutcome got = child({mode}, seconds(60));
    EXPECT_FALSE(got.err) << mode << ": " << got.err.message();
    const std::vector<DWORD> pids = pidsIn(got.output);
    ASSERT_EQ(pids.size(), 2u) << mode << ": " << got.output;
    EXPECT_TRUE(processGone(pids[1], seconds(1))) << mode;
  }
}

TEST(ProcessRunner, ChildStartsInTheSystemFolder) {
  wchar_t dir[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
  ASSERT_GT(n, 0u);
  const ProcessOutcome got = child({"cwd"});
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.output, win::narrow(std::wstring(dir, n)));
}

// What start_child reported about its start: the first line, and its environment by name.
struct StartReport {
  std::string start;
  std::map<std::string, std::string> env;  // names upper-cased
};

StartReport startReport() {
  const ProcessOutcome got = realProcessRunner().run(testBinDir() + "\\start_child.exe", {}, seconds(20));
  EXPECT_FALSE(got.err) << got.err.message();
  StartReport report;
  std::size_t at = 0;
  for (std::size_t end; (end = got.output.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = got.output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("env:", 0) != 0) {
      if (report.start.empty()) report.start = line;
      continue;
    }
    const std::size_t equals = line.find('=', 5);  // "env:=C:=C:\" entries start with '='
    std::string name = line.substr(4, equals - 4);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    report.env[name] = equals == std::string::npos ? "" : line.substr(equals + 1);
  }
  return report;
}

// RustDesk's commands start without a console window that could flash up, their window hidden.
TEST(ProcessRunner, ChildStartsHiddenWithoutAConsoleWindow) {
  const StartReport report = startReport();
  EXPECT_EQ(report.start, "show=0 flags=101 console=0");  // SW_HIDE; STARTF_USESHOWWINDOW|USESTDHANDLES
}

// UAC fills an elevated program's environment from the user's own settings: the child gets none of
// it. ProgramFiles (where RustDesk's installer installs), TEMP and TMP (where it writes the
// scripts it runs) and Path come from the system.
TEST(ProcessRunner, ChildGetsAnEnvironmentBuiltFromTheSystem) {
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } planted[] = {
      {L"ProgramFiles", L"C:\\users\\Public\\Finto"},
      {L"TEMP", L"C:\\users\\Public\\Finto"},
      {L"TMP", L"C:\\users\\Public\\Finto"},
      {L"Path", L"C:\\users\\Public\\Finto;C:\\windows\\system32"},
      {L"DARVIA_USER_VARIABLE", L"dall'utente"},
  };
  std::vector<std::optional<std::string>> saved;
  for (const auto& p : planted) {
    saved.push_back(testing::processEnv(win::narrow(p.name)));
    SetEnvironmentVariableW(p.name, p.value);
  }
  StartReport report = startReport();
  for (std::size_t i = 0; i < std::size(planted); ++i) {
    SetEnvironmentVariableW(planted[i].name, saved[i] ? win::wide(*saved[i]).c_str() : nullptr);
  }

  for (const auto& [name, value] : report.env) {
    EXPECT_EQ(value.find("Finto"), std::string::npos) << name << "=" << value;
  }
  EXPECT_EQ(report.env.count("DARVIA_USER_VARIABLE"), 0u);
  EXPECT_EQ(report.env.count("DARVIA_ACQUIRE_FIXTURE"), 0u);
  const std::string system32 = realSystem().systemFolder(SystemFolder::System32).value;
  const std::string windows = realSystem().systemFolder(SystemFolder::Windows).value;
  const std::string programData = realSystem().systemFolder(SystemFolder::ProgramData).value;
  EXPECT_EQ(report.env["PROGRAMFILES"], realSystem().systemFolder(SystemFolder::ProgramFiles).value);
  EXPECT_EQ(report.env["SYSTEMROOT"], windows);
  EXPECT_EQ(report.env["TEMP"], programData + "\\Darvia\\temp");
  EXPECT_EQ(report.env["TMP"], programData + "\\Darvia\\temp");
  EXPECT_EQ(report.env["PATH"].rfind(system32 + ";" + windows + ";", 0), 0u) << report.env["PATH"];
}

TEST(ProcessRunner, WriterOutsideTheJobDoesNotKeepTheRunGoing) {
  // The child hands a copy of its output pipe to this very process, then exits: the pipe never
  // ends, but nobody in the job is left to write.
  const auto started = std::chrono::steady_clock::now();
  const ProcessOutcome got = child({"leak-to", std::to_string(GetCurrentProcessId())}, seconds(20));
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(10));
  EXPECT_FALSE(got.err) << got.err.message();
  ASSERT_EQ(got.output.rfind("copy ", 0), 0u) << got.output;
  CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(got.output.substr(5)))));
}

TEST(ProcessRunner, ChildInheritsNoOtherHandle) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE event = CreateEventW(&sa, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const std::string value = std::to_string(reinterpret_cast<std::uintptr_t>(event));
  const ProcessOutcome got = child({"signal", value});
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(got.output, "no-handle");
  CloseHandle(event);
}

TEST(ProcessRunnerStart, WaitGivesTheStatusFromAnyTask) {
  Result<std::unique_ptr<RunningProcess>> ok =
      realProcessRunner().start(procChild(), {"sleep", "300"}, seconds(20));
  ASSERT_FALSE(ok.err) << ok.err.message();
  Error fromOther;
  std::thread other([&] { fromOther = ok.value->wait(); });
  EXPECT_FALSE(ok.value->wait());
  other.join();
  EXPECT_FALSE(fromOther);

  Result<std::unique_ptr<RunningProcess>> bad =
      realProcessRunner().start(procChild(), {"exit", "4"}, seconds(20));
  ASSERT_FALSE(bad.err);
  EXPECT_EQ(bad.value->wait().message(), "il processo è uscito con codice 4");

  EXPECT_TRUE(realProcessRunner().start(rdsimDir() + "\\no-such-program.exe", {}, seconds(5)).err);
}

TEST(ProcessRunnerStart, LimitKillsTheTreeEvenWithNobodyWaiting) {
  const std::string pidFile = freshFolder("start") + "\\pids.txt";
  {
    Result<std::unique_ptr<RunningProcess>> p =
        realProcessRunner().start(procChild(), {"hang", pidFile}, milliseconds(1500));
    ASSERT_FALSE(p.err) << p.err.message();
  }  // forgotten at once
  std::vector<DWORD> pids;
  for (int i = 0; i < 100 && pids.size() < 2; ++i) {
    Sleep(50);
    pids = pidsIn(readText(pidFile));
  }
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(processGone(pids[0], seconds(10)));
  EXPECT_TRUE(processGone(pids[1], seconds(10)));
}

// wait() returns when the program ends; what it left running goes at its limit, with nobody asking.
TEST(ProcessRunnerStart, WaitReturnsWhenTheProcessEndsAndWhatItLeftEndsAtTheLimit) {
  const std::string pidFile = freshFolder("start") + "\\pids.txt";
  Result<std::unique_ptr<RunningProcess>> p =
      realProcessRunner().start(procChild(), {"orphan", pidFile}, milliseconds(3000));
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_FALSE(p.value->wait());
  const std::vector<DWORD> pids = pidsIn(readText(pidFile));
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(stillRunning(pids[1]));
  EXPECT_TRUE(processGone(pids[1], seconds(10)));

  const auto started = std::chrono::steady_clock::now();
  Result<std::unique_ptr<RunningProcess>> hung =
      realProcessRunner().start(procChild(), {"hang"}, milliseconds(1000));
  ASSERT_FALSE(hung.err);
  EXPECT_EQ(hung.value->wait().message(), "il processo non è terminato entro 1s ed è stato interrotto");
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(10));
}

// The job's programs, and ending them: what the program left once it has ended, itself while it
// runs (the leftover of a program that left one is the same program here).
TEST(ProcessRunnerStart, JobProgramsAreListedAndEnded) {
  const std::string pidFile = freshFolder("start") + "\\pids.txt";
  Result<std::unique_ptr<RunningProcess>> p =
      realProcessRunner().start(procChild(), {"orphan", pidFile}, seconds(60));
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_FALSE(p.value->wait());
  const std::vector<DWORD> pids = pidsIn(readText(pidFile));
  ASSERT_EQ(pids.size(), 2u);
  const std::string program = procChild();
  // Under Wine a console program's console host is in the job too.
  const auto same = [&program](std::vector<std::string> programs) {
    std::erase_if(programs, [](const std::string& p) { return p.ends_with("\\conhost.exe"); });
    return programs.size() == 1 && _stricmp(programs[0].c_str(), program.c_str()) == 0;
  };
  EXPECT_TRUE(same(p.value->jobPrograms()))
      << (p.value->jobPrograms().empty() ? "" : p.value->jobPrograms()[0]);
  EXPECT_TRUE(same(p.value->endJob()));
  EXPECT_TRUE(processGone(pids[1], seconds(1)));  // gone when endJob returns
  EXPECT_TRUE(p.value->jobPrograms().empty());
  EXPECT_TRUE(p.value->endJob().empty());

  const std::string hangFile = freshFolder("start") + "\\pids.txt";
  Result<std::unique_ptr<RunningProcess>> hung =
      realProcessRunner().start(procChild(), {"hang", hangFile}, seconds(60));
  ASSERT_FALSE(hung.err);
  std::vector<DWORD> hanging;
  for (int i = 0; i < 100 && hanging.size() < 2; ++i, Sleep(50)) hanging = pidsIn(readText(hangFile));
  ASSERT_EQ(hanging.size(), 2u);
  EXPECT_GE(hung.value->jobPrograms().size(), 2u);  // the program and its grandchild
  EXPECT_GE(hung.value->endJob().size(), 2u);
  EXPECT_TRUE(processGone(hanging[0], seconds(0)));
  EXPECT_TRUE(processGone(hanging[1], seconds(0)));
  EXPECT_TRUE(hung.value->wait());  // it was ended
}

// A started program that this program no longer looks after when it ends keeps running, with
// what it started.
TEST(ProcessRunnerStart, OurExitKillsNothing) {
  // The same path in this process and in the one that ends (which runs this test's body again).
  const std::string pidFile = tempDir() + "darvia-exit-kills-nothing-pids.txt";
  DeleteFileW(win::wide(pidFile).c_str());
  EXPECT_EXIT(
      {
        auto started = realProcessRunner().start(procChild(), {"hang", pidFile}, seconds(120));
        for (int i = 0; i < 200 && pidsIn(readText(pidFile)).size() < 2; ++i) Sleep(50);
        std::exit(started.err ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::vector<DWORD> pids = pidsIn(readText(pidFile));
  ASSERT_EQ(pids.size(), 2u);
  for (DWORD pid : pids) {
    EXPECT_TRUE(stillRunning(pid)) << pid;
    endProcess(pid);
  }
}

// No task to look after the program: it is not run at all, and the caller learns why.
TEST(ProcessRunnerStart, WatcherThatCannotStartLeavesNothingRunning) {
  const std::unique_ptr<ProcessRunner> runner = makeProcessRunner(
      [](std::function<void()>) { throw ThreadRefused("Resource temporarily unavailable"); });
  const std::string pidFile = freshFolder("start") + "\\pids.txt";
  Result<std::unique_ptr<RunningProcess>> p = runner->start(procChild(), {"hang", pidFile}, seconds(20));
  ASSERT_TRUE(p.err);
  EXPECT_EQ(p.err.message().rfind("impossibile sorvegliare il processo da avviare: ", 0), 0u)
      << p.err.message();
  Sleep(1000);
  EXPECT_EQ(readText(pidFile), "");                                                 // it never ran
  EXPECT_EQ(runner->run(procChild(), {"exit", "0"}, seconds(20)).output, "bye\n");  // commands need no task
}

}  // namespace
}  // namespace darvia
