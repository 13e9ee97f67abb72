#pragma once
// A Launcher for tests: records the files it was asked to open, and can fail.
#include <mutex>
#include <string>
#include <vector>

#include "bridge/launcher.h"

namespace darvia::testing {

class FakeLauncher : public Launcher {
 public:
  bool fail = false;

  bool openInNotepad(const std::string& path) override {
    std::lock_guard lock(mu_);
    opened_.push_back(path);
    return !fail;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mu_);
    return opened_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> opened_;
};

}  // namespace darvia::testing
