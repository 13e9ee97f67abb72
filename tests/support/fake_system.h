#pragma once
// An in-memory System for tests: files and folders, computer name and local time are plain data
// the test sets up and inspects.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/system.h"

namespace darvia::testing {

class FakeSystem : public System {
 public:
  // Environment variables a test plants with misleading values. Nothing reads them: the program
  // takes no path from the environment, and System has no call that would read one.
  std::map<std::string, std::string> envVars;
  // The system's folders; a missing entry is one the system can't tell.
  std::map<SystemFolder, std::string> folders{{SystemFolder::ProgramFiles, "C:\\Program Files"},
                                              {SystemFolder::ProgramData, "C:\\ProgramData"},
                                              {SystemFolder::Windows, "C:\\Windows"},
                                              {SystemFolder::System32, "C:\\Windows\\System32"}};
  std::map<std::string, std::string> files;  // path → content
  std::set<std::string> dirs;                // existing folders
  std::set<std::string> unreadable;          // files that exist but cannot be read
  std::string host = "PC-TEST";
  std::string exe = "C:\\Stick\\DarviaAssistenza.exe";
  LocalTime time{2024, 3, 7, 9, 5, 41};
  bool failAppend = false;
  bool failList = false;

  Result<std::string> systemFolder(SystemFolder which) override;
  bool fileExists(std::string_view path) override;
  std::string computerName() override { return host; }
  Result<std::string> exePath() override;
  Result<std::vector<DirEntry>> listDir(std::string_view dir) override;
  Result<std::string> readFile(std::string_view path) override;
  Error createDirectories(std::string_view path) override;
  Error removeTree(std::string_view path) override;
  Result<std::unique_ptr<AppendFile>> openAppend(std::string_view path) override;
  LocalTime localNow() override { return time; }
  Result<std::unique_ptr<HeldFile>> holdFile(std::string_view path) override;

  std::set<std::string> unholdable;  // holdFile fails for these paths
  // Paths currently held (a held file counts once per holder).
  std::multiset<std::string> held;

  // The bytes appended so far to a file opened with openAppend (also in `files`).
  std::string content(const std::string& path);

 private:
  std::mutex mu_;
};

}  // namespace darvia::testing
