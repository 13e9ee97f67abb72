/*
 * Runs a child process with its standard input and output on pipes, and collects what it prints.
 * start creates pipes and process, then a reader thread that appends to output_ under mu_ and sets
 * dataEvent_ after each piece. The test thread waits on that event or on the process through
 * waitPumping. The reader stops when the output pipe ends, which is why the process has to be gone
 * before the thread is joined.
 */
#include "tests/support/peer_process_win.h"

#include "tests/support/message_window_win.h"

namespace darvia::testing {

namespace {

std::wstring testProgramsFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/"));
}

}  // namespace

std::unique_ptr<PeerProcess> PeerProcess::start(const std::wstring& name,
                                                const std::vector<std::wstring>& args, bool pipes) {
  std::unique_ptr<PeerProcess> peer(new PeerProcess());
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr;
  HANDLE childOut = nullptr;
  if (pipes) {
    if (!CreatePipe(&childIn, &peer->input_, &inherit, 0)) return nullptr;
    if (!CreatePipe(&peer->outRead_, &childOut, &inherit, 0)) {
      CloseHandle(childIn);
      return nullptr;
    }
    // Handles are inheritable here because of `inherit`; our two ends must not be. A child holding
    // a copy of the write end of its own input would never see that input end after closeInput.
    SetHandleInformation(peer->input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(peer->outRead_, HANDLE_FLAG_INHERIT, 0);
  }

  const std::wstring exe = testProgramsFolder() + L"\\" + name;
  // CreateProcessW may write to the command line it is given, so this is a modifiable string and
  // not a constant.
  std::wstring cmd = L"\"" + exe + L"\"";
  for (const auto& a : args) cmd += L" " + a;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (pipes) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childOut;
  }
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, pipes, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &si, &pi);
  // The child has its own copies by now. If ours of childOut stayed open, ReadFile would never
  // report the end of the output and joining the reader would hang.
  if (pipes) {
    CloseHandle(childIn);
    CloseHandle(childOut);
  }
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  peer->process_ = pi.hProcess;
  if (pipes) {
    peer->dataEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    peer->reader_ = std::thread([p = peer.get()] { p->readOutput(); });
  }
  return peer;
}

PeerProcess::~PeerProcess() {
  if (process_ != nullptr && WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  closeInput();
  if (reader_.joinable()) reader_.join();  // its output pipe closed with it
  for (HANDLE h : {process_, outRead_, dataEvent_}) {
    if (h != nullptr) CloseHandle(h);
  }
}

void PeerProcess::readOutput() {
  char buf[512];
  DWORD got = 0;
  while (ReadFile(outRead_, buf, sizeof(buf), &got, nullptr) && got > 0) {
    {
      std::lock_guard lock(mu_);
      output_.append(buf, got);
    }
    SetEvent(dataEvent_);
  }
  SetEvent(dataEvent_);
}

bool PeerProcess::waitForOutput(const std::string& text, DWORD limitMs) {
  if (dataEvent_ == nullptr) return false;
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    // Searches everything received so far, so text that came before this call, or split over two
    // reads, is found. Output arriving between this check and the wait leaves the event set, so it
    // is not missed.
    if (output().find(text) != std::string::npos) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end || !waitPumping(dataEvent_, static_cast<DWORD>(end - now))) {
      return output().find(text) != std::string::npos;
    }
  }
}

void PeerProcess::closeInput() {
  if (input_ != nullptr) {
    CloseHandle(input_);
    input_ = nullptr;
  }
}

int PeerProcess::finish(DWORD limitMs) {
  if (!waitPumping(process_, limitMs)) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
    return -1;
  }
  // The exit can be seen before the last output has been read; joining first makes output()
  // complete once finish returns.
  if (reader_.joinable()) reader_.join();
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

std::string PeerProcess::output() {
  std::lock_guard lock(mu_);
  return output_;
}

std::string PeerProcess::run(const std::wstring& name, const std::vector<std::wstring>& args, DWORD limitMs) {
  auto peer = start(name, args);
  if (!peer) return {};
  // A program that reads its input to the end would otherwise wait until the limit.
  peer->closeInput();
  if (peer->finish(limitMs) != 0) return {};
  return peer->output();
}

}  // namespace darvia::testing
