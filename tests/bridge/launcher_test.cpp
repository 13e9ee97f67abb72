#include "bridge/launcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace darvia {
namespace {

class RecordingShell final : public DesktopShell {
 public:
  Error failure;
  std::vector<std::string> calls;
  Error execute(const std::string& program, const std::string& arguments,
                const std::string& folder) override {
    calls.push_back(program + " | " + arguments + " | " + folder);
    return failure;
  }
};

struct LauncherCase {
  const char* name;
  std::string systemFolder;
  Error shellFailure;
  std::vector<std::string> calls;  // what the shell was asked
  bool told;                       // the user got the log's path instead
};

// Notepad is only ever started by the desktop's shell (so as the desktop user, unelevated), from
// the system folder by its full path; without a shell, or a system folder, the user is told where
// the log is instead. Nothing is ever started by this (elevated) program itself.
TEST(ShellLauncher, NotepadThroughTheShellOrThePathToTheUser) {
  const std::string log = "C:\\ProgramData\\Darvia\\installazione-assistenza.log";
  const std::string viaShell =
      "C:\\Windows\\system32\\notepad.exe | C:\\ProgramData\\Darvia\\installazione-assistenza.log | "
      "C:\\Windows\\system32";
  const LauncherCase cases[] = {
      {"shell", "C:\\Windows\\system32", {}, {viaShell}, false},
      {"noShell", "C:\\Windows\\system32", Error::msg("nessuna finestra del desktop"), {viaShell}, true},
      {"noSystemFolder", "", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingShell shell;
    shell.failure = c.shellFailure;
    std::vector<std::string> told;
    ShellLauncher launcher(shell, c.systemFolder, [&told](const std::string& text) { told.push_back(text); });
    EXPECT_EQ(launcher.openInNotepad(log), !c.told);
    EXPECT_EQ(shell.calls, c.calls);
    if (c.told) {
      EXPECT_EQ(told,
                std::vector<std::string>{"Non riesco ad aprire il Blocco note.\n\nIl registro si trova "
                                         "qui:\nC:\\ProgramData\\Darvia\\installazione-assistenza.log"});
    } else {
      EXPECT_TRUE(told.empty());
    }
  }
}

TEST(ShellLauncher, APathWithBlanksIsOneQuotedArgument) {
  RecordingShell shell;
  ShellLauncher launcher(shell, "C:\\Windows\\system32", [](const std::string&) {});
  EXPECT_TRUE(launcher.openInNotepad("C:\\Dati Condivisi\\registro.log"));
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(
      shell.calls[0],
      "C:\\Windows\\system32\\notepad.exe | \"C:\\Dati Condivisi\\registro.log\" | C:\\Windows\\system32");
}

class RecordingLauncher final : public Launcher {
 public:
  std::vector<std::string> paths;
  bool openInNotepad(const std::string& path) override {
    paths.push_back(path);
    return true;
  }
};

// Clicking "Apri il registro" again while Notepad is still on its way starts no second task and no
// second Notepad; once the launch is over, the next click opens it again.
TEST(OneLaunchAtATime, ARepeatWhileOneIsUnderWayIsDropped) {
  RecordingLauncher inner;
  std::vector<std::function<void()>> tasks;
  std::vector<std::string> told;
  OneLaunchAtATime launcher(
      inner,
      [&tasks](std::function<void()> task) {
        tasks.push_back(std::move(task));
        return Error();
      },
      [&told](const std::string& text) { told.push_back(text); });
  EXPECT_TRUE(launcher.openInNotepad("a.log"));
  EXPECT_TRUE(launcher.openInNotepad("a.log"));
  EXPECT_TRUE(launcher.openInNotepad("a.log"));
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_TRUE(inner.paths.empty());  // nothing runs on the caller's thread
  tasks[0]();
  EXPECT_EQ(inner.paths, std::vector<std::string>{"a.log"});
  EXPECT_TRUE(launcher.openInNotepad("b.log"));
  ASSERT_EQ(tasks.size(), 2u);
  tasks[1]();
  EXPECT_EQ(inner.paths, (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_TRUE(told.empty());
}

// A task the system refuses is an answer, not an unwind: the user is told where the log is, and
// the next click tries again.
TEST(OneLaunchAtATime, ATaskThatCannotStartTellsWhereTheLogIs) {
  RecordingLauncher inner;
  int starts = 0;
  std::vector<std::string> told;
  OneLaunchAtATime launcher(
      inner,
      [&starts](std::function<void()>) {
        ++starts;
        return Error::msg("Resource temporarily unavailable");
      },
      [&told](const std::string& text) { told.push_back(text); });
  EXPECT_FALSE(launcher.openInNotepad("C:\\ProgramData\\Darvia\\a.log"));
  EXPECT_EQ(told, std::vector<std::string>{notepadFallbackText("C:\\ProgramData\\Darvia\\a.log")});
  EXPECT_FALSE(launcher.openInNotepad("C:\\ProgramData\\Darvia\\a.log"));
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(inner.paths.empty());
}

}  // namespace
}  // namespace darvia
