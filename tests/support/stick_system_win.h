#pragma once
// The real operating system as seen by a program that was started from a folder of the test's
// choosing (a USB stick with an installer beside the program) and keeps its log in another one.
#include <string>

#include "core/system.h"
#include "tests/support/forwarding_system_win.h"

namespace darvia::testing {

class StickSystem final : public ForwardingSystem {
 public:
  // programFolder: where the program pretends to run from; programData: stands for the ProgramData folder.
  StickSystem(std::string programFolder, std::string programData)
      : exe_(programFolder + "\\DarviaAssistenza.exe"), programData_(std::move(programData)) {}

  Result<std::string> systemFolder(SystemFolder which) override {
    if (which == SystemFolder::ProgramData) return programData_;
    return realSystem().systemFolder(which);
  }
  Result<std::string> exePath() override { return exe_; }

 private:
  std::string exe_;
  std::string programData_;
};

}  // namespace darvia::testing
