#pragma once
// A Window for Windows tests: a message-only window (a real HWND, for the clipboard and window
// functions) with a dispatch queue that the test pumps on its own thread, as the host's UI thread
// would. Records eval scripts and setSize calls; setSize resizes the HWND to that outer size.
#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window.h"

namespace darvia::testing {

class MessageWindow : public Window {
 public:
  MessageWindow();
  ~MessageWindow() override;
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  std::vector<std::string> evals;
  std::vector<std::string> sizes;  // "<w>x<h> fixed"

  void dispatch(std::function<void()> task) override;
  void eval(const std::string& script) override { evals.push_back(script); }
  void terminate() override {}
  void destroy() override {}
  void setHtml(const std::string&) override {}
  void setSize(int width, int height, SizeHint hint) override;
  void run() override {}
  void* nativeHandle() override { return hwnd_; }
  Error bind(const std::string&, Handler) override { return {}; }

  // Handles the thread's messages and runs dispatched tasks until `count` tasks have run in this
  // call or `limitMs` real milliseconds have passed; returns how many ran.
  int pump(int count, DWORD limitMs);

 private:
  HWND hwnd_ = nullptr;
  std::mutex mu_;
  std::deque<std::function<void()>> queue_;
};

// Handles the calling thread's window messages while waiting for `h` (at most limitMs); true
// when it was signalled. Keeps a window's thread responsive while a test waits for a process.
bool waitPumping(HANDLE h, DWORD limitMs);

}  // namespace darvia::testing
