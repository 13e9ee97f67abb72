#pragma once
// The real operating system as seen by a program that was started from a folder of the test's
// choosing (a USB stick with an installer beside the program) and keeps its log in another one.
#include <string>

#include "core/system.h"

namespace darvia::testing {

class StickSystem final : public System {
 public:
  // programFolder: where the program pretends to run from; programData: stands for %ProgramData%.
  StickSystem(std::string programFolder, std::string programData)
      : exe_(programFolder + "\\DarviaAssistenza.exe"), programData_(std::move(programData)) {}

  std::optional<std::string> env(std::string_view name) override {
    if (name == "ProgramData") return programData_;
    return realSystem().env(name);
  }
  Result<std::string> exePath() override { return exe_; }
  bool fileExists(std::string_view p) override { return realSystem().fileExists(p); }
  std::string computerName() override { return realSystem().computerName(); }
  Result<std::vector<DirEntry>> listDir(std::string_view d) override { return realSystem().listDir(d); }
  Result<std::string> readFile(std::string_view p) override { return realSystem().readFile(p); }
  Result<std::string> tempDir() override { return realSystem().tempDir(); }
  Error createDirectories(std::string_view p) override { return realSystem().createDirectories(p); }
  Error removeTree(std::string_view p) override { return realSystem().removeTree(p); }
  Result<std::unique_ptr<AppendFile>> openAppend(std::string_view p) override {
    return realSystem().openAppend(p);
  }
  LocalTime localNow() override { return realSystem().localNow(); }
  Result<std::unique_ptr<HeldFile>> holdFile(std::string_view p) override { return realSystem().holdFile(p); }

 private:
  std::string exe_;
  std::string programData_;
};

}  // namespace darvia::testing
