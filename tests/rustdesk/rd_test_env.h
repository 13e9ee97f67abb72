#pragma once
// What the RustDesk-control tests share: a virtual clock, an in-memory log and the lines it holds.
#include <string>
#include <vector>

#include "core/log.h"
#include "core/virtual_clock.h"
#include "tests/support/fake_system.h"

namespace darvia {

struct LoggedWorld {
  LoggedWorld() {
    sys.envVars["ProgramData"] = "C:\\ProgramData";
    log.open();
  }
  // The messages logged after the header, without their timestamps.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string all = sys.content(log.path());
    std::size_t pos = all.find("\r\n");  // the header
    while (pos != std::string::npos && pos + 2 < all.size()) {
      const std::size_t end = all.find("\r\n", pos + 2);
      const std::string line = all.substr(pos + 2, end - pos - 2);
      out.push_back(line.substr(std::string("2024-03-07 09:05:41  ").size()));
      pos = end;
    }
    return out;
  }
  Clock::Duration elapsed() { return clock.elapsed(); }

  VirtualClock clock;
  VirtualClock::Actor me{clock};
  testing::FakeSystem sys;
  Log log{sys};
};

}  // namespace darvia
