#pragma once
// A helper program that a Windows test runs beside itself (a second process, as another program
// on the same desktop would be), talking to it through its standard input and output. While the
// test waits for it, the test thread keeps handling its window messages.
#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace darvia::testing {

class PeerProcess {
 public:
  // Starts the program `name` from the test programs' folder with simple arguments (no quotes or
  // blanks inside one); null when it cannot be started. Without pipes its standard handles are
  // left alone: for programs that may start others (Wine's own helpers among them), which would
  // keep a pipe open after the program ended.
  static std::unique_ptr<PeerProcess> start(const std::wstring& name, const std::vector<std::wstring>& args,
                                            bool pipes = true);
  ~PeerProcess();  // kills the program when it still runs
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Waits until its output contains `text`; false when that has not happened within limitMs.
  bool waitForOutput(const std::string& text, DWORD limitMs);
  // Ends its standard input.
  void closeInput();
  // Waits for its end; its exit code, or -1 when it did not end within limitMs (it is killed).
  int finish(DWORD limitMs);
  std::string output();

  // Runs the program to its end; its output, empty when it failed or did not end within limitMs.
  static std::string run(const std::wstring& name, const std::vector<std::wstring>& args,
                         DWORD limitMs = 20000);

 private:
  PeerProcess() = default;
  void readOutput();

  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;    // our end of its standard input
  HANDLE outRead_ = nullptr;  // our end of its standard output
  HANDLE dataEvent_ = nullptr;
  std::thread reader_;
  std::mutex mu_;
  std::string output_;
};

}  // namespace darvia::testing
