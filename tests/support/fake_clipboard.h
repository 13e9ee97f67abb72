#pragma once
// A Clipboard for tests: keeps what was copied, and can refuse.
#include <mutex>
#include <string>
#include <vector>

#include "clipboard/clipboard.h"

namespace darvia::testing {

class FakeClipboard : public Clipboard {
 public:
  bool refuse = false;

  bool setClipboard(const std::string& text) override {
    std::lock_guard lock(mu_);
    writes_.push_back(text);
    return !refuse;
  }
  // Every text handed over, refused ones included.
  std::vector<std::string> writes() const {
    std::lock_guard lock(mu_);
    return writes_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> writes_;
};

}  // namespace darvia::testing
