#pragma once
// The program as the page sees it, with every seam faked: the host functions bound to a FakeWindow,
// the pipeline running on a FakeInstallOps, time on a VirtualClock and the log in a FakeSystem.
// Tests press start through the window as the page does and read back the page messages, the log
// lines, the stored result and the operations the run asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_env.h"
#include "bridge/host_functions.h"
#include "core/log.h"
#include "core/virtual_clock.h"
#include "pipeline/app_state.h"
#include "pipeline/install.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/fake_install_ops.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_system.h"
#include "tests/support/fake_window.h"
#include "tests/support/page_messages.h"

namespace darvia::testing {

// The server binding the rig's runs apply.
inline const ServerSettings kTestServer{"rd.test.example", "https://api.rd.test.example",
                                        "OeVuKk5nlHiXp+APNn0Y3pC1Iwpwn44JGqrQCsWqmBw=", "0nI9Test\"Config\\"};

class InstallationRig {
 public:
  VirtualClock clock;
  FakeSystem sys;
  Log log{sys};
  AppState state{clock};
  FakeWindow view{&clock};
  FakeInstallOps ops{clock};
  FakeClipboard clipboard;
  FakeLauncher launcher;
  InstallEnv installEnv{ops, clock, log, state, view, ops.rdExe, kTestServer};
  // The program's own confirmation window: what it asked, in order, and how the user answers it.
  std::vector<std::string> windowAsked;
  bool windowSaysYes = true;
  // What the user was told outside the page, in order, and the last copy a box offered.
  std::vector<std::string> told;
  std::function<std::string()> offeredCopy;
  std::mutex toldMu;
  BridgeEnv bridge{state,
                   view,
                   log,
                   sys,
                   clock,
                   clipboard,
                   launcher,
                   ops.rdExe,
                   [this] { return timedInstall(); },
                   [this](const std::string& text) {
                     std::lock_guard lock(toldMu);
                     told.push_back(text);
                   }};
  // Virtual time from the start of the last run to the end of its pipeline.
  Clock::Duration runTime{};
  std::atomic<int> runs{0};
  std::atomic<int> activeRuns{0};
  std::atomic<int> mostActiveRuns{0};  // the most pipelines that ever ran at the same time

  InstallationRig() {
    sys.envVars["ProgramData"] = "C:\\ProgramData";
    // What RustDesk's --config puts into the service's options when all goes well.
    ops.configImports = {{"custom-rendezvous-server", kTestServer.serverHost},
                         {"relay-server", kTestServer.serverHost},
                         {"key", kTestServer.serverKey},
                         {"api-server", kTestServer.apiServer}};
    log.open();
    installEnv.expectedPublishers.clear();
    bridge.tellWithCopy = [this](const std::string& text, std::function<std::string()> copy) {
      std::lock_guard lock(toldMu);
      told.push_back(text);
      offeredCopy = std::move(copy);
    };
    installEnv.startAsDesktopUser = [this](const std::string& program, const std::string& arguments,
                                           const std::string& folder) {
      return ops.startAsDesktopUser(program, arguments, folder);
    };
    installEnv.confirmInWindow = [this](const std::string& text) {
      std::lock_guard lock(toldMu);
      windowAsked.push_back(text);
      return windowSaysYes;
    };
    bindHostFunctions(view, bridge);
  }

  ~InstallationRig() {
    // A run still waiting for an answer is told to stop, so that every task can end.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state.running.load() != 0 && std::chrono::steady_clock::now() < limit) {
      state.questions.answerOpen(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(clock.joinTasks()) << "a task never ended";
    view.drain();
  }

  // Presses start as the page does and plays the user until the run has ended and its last
  // message has reached the page: each question gets the next of `answers`.
  void runToEnd(const std::vector<bool>& answers = {}) {
    VirtualClock::Actor me(clock);
    ASSERT_EQ(view.call("dStart").value, true);
    std::size_t asked = 0;
    for (;;) {
      clock.wait(
          [&] { return state.running.load() == 0 || static_cast<std::size_t>(view.count("ask")) > asked; });
      if (static_cast<std::size_t>(view.count("ask")) <= asked) break;
      if (asked >= answers.size()) ADD_FAILURE() << "a question nobody expected";
      const bool answer = asked < answers.size() && answers[asked];
      ++asked;
      view.call("dConfirm", darvia::Json::array({answer, lastQuestion(view)}));
    }
    view.drain();
  }

  // The log's messages after the start header, without their timestamps.
  std::vector<std::string> logLines() {
    const std::string text = sys.content(log.path());
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const auto end = text.find("\r\n", pos);
      const std::string line = text.substr(pos, end - pos);
      lines.push_back(line.size() >= 21 ? line.substr(21) : line);
      if (end == std::string::npos) break;
      pos = end + 2;
    }
    if (!lines.empty()) lines.erase(lines.begin());  // the start header
    return lines;
  }

  std::pair<std::string, std::string> result() {
    std::lock_guard lock(state.resultMu);
    return {state.resultID, state.resultPassword};
  }

 private:
  Error timedInstall() {
    const auto start = clock.now();
    ++runs;
    const int active = ++activeRuns;
    for (int most = mostActiveRuns.load();
         active > most && !mostActiveRuns.compare_exchange_weak(most, active);) {
    }
    Error err = install(installEnv);
    --activeRuns;
    runTime = clock.now() - start;
    return err;
  }
};

}  // namespace darvia::testing
