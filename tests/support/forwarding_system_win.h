#pragma once
// The real System with every call passed through; tests derive from it and override only what
// they redirect (for instance where ProgramData points).
#include "core/system.h"

namespace darvia::testing {

class ForwardingSystem : public System {
 public:
  Result<std::string> systemFolder(SystemFolder f) override { return realSystem().systemFolder(f); }
  bool fileExists(std::string_view p) override { return realSystem().fileExists(p); }
  std::string computerName() override { return realSystem().computerName(); }
  Result<std::string> exePath() override { return realSystem().exePath(); }
  Result<std::vector<DirEntry>> listDir(std::string_view d) override { return realSystem().listDir(d); }
  Result<std::string> readFile(std::string_view p) override { return realSystem().readFile(p); }
  Error createDirectories(std::string_view p) override { return realSystem().createDirectories(p); }
  Error removeTree(std::string_view p) override { return realSystem().removeTree(p); }
  Result<std::unique_ptr<AppendFile>> openAppend(std::string_view p) override {
    return realSystem().openAppend(p);
  }
  LocalTime localNow() override { return realSystem().localNow(); }
  Result<std::unique_ptr<HeldFile>> holdFile(std::string_view p) override { return realSystem().holdFile(p); }
};

}  // namespace darvia::testing
