// Child processes on Windows. Every child starts suspended, is put into a job object of its own
// and only then runs, so that everything it starts is in the job too: terminating the job when the
// limit passes while the child still runs kills the whole tree. What the child leaves running after
// ending by itself (RustDesk's tray program) runs with this program's elevated token, so the job is
// terminated at a command's end, and at a started program's limit (or endJob) however it ended.
// Once the child runs, the job has no kill-on-close limit: this program's own end kills nothing.
//
// Output is read by polling the pipe (PeekNamedPipe, then ReadFile of what is there): no read ever
// blocks. A command's answer is what it wrote up to its end: once it has ended, the pipe is read
// to its end or for a short grace, whichever comes first, since a process it started may hold the
// pipe open for as long as it runs.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cwchar>
#include <memory>
#include <mutex>
#include <vector>

#include "core/format.h"
#include "core/known_folder_win.h"
#include "core/secure_folder_win.h"
#include "core/steady_clock.h"
#include "core/sysdll_win.h"
#include "core/text.h"
#include "core/threads.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"
#include "rustdesk/child_environment.h"
#include "rustdesk/command_line.h"
#include "rustdesk/process_runner.h"

namespace darvia {

namespace {

using Steady = SteadyClock;

constexpr std::size_t kOutputCap = std::size_t{1} << 20;  // kept of a command's output; the rest is drained
constexpr std::size_t kDrainSlice = 256 * 1024;           // read per look before the limit is checked again
constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr DWORD kPollMs = 10;
constexpr UINT kKilledStatus = 1;
constexpr auto kDyingGrace = std::chrono::seconds(5);  // how long a terminated job may take to die
// After the program's end: how long output still coming through the pipe is read.
constexpr auto kReadGrace = std::chrono::milliseconds(300);

Error killedError(Clock::Duration limit) {
  return errorf("il processo non è terminato entro %s ed è stato interrotto", limit);
}

Error exitStatus(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code))
    return errorf("stato di uscita del processo illeggibile: %w", lastWindowsError());
  // The code stays readable: Windows Installer's (msiexec's) results are Windows error codes.
  if (code != 0) return Error::windows(code, format("il processo è uscito con codice %d", code));
  return {};
}

DWORD millisUntil(Steady::time_point t, DWORD cap) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Steady::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, cap));
}

// The folder every child starts in: the system folder, never ours (which may be a USB stick).
Result<std::wstring> systemFolder() {
  std::array<wchar_t, MAX_PATH + 1> dir{};
  const UINT n = GetSystemDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
  if (n == 0 || n >= dir.size()) return errorf("cartella di sistema non disponibile: %w", lastWindowsError());
  return std::wstring(dir.data(), n);
}

std::string placeOf(const Result<std::wstring>& path) {
  return path.ok() ? win::narrow(path.value) : std::string();
}

// The folder for the children's temporary files: "<ProgramData>\Darvia\temp", which only
// SYSTEM and Administrators can write (RustDesk's installer writes scripts there and runs them).
Result<std::wstring> childTempFolder() {
  auto programData = win::knownFolderPath(FOLDERID_ProgramData);
  if (!programData.ok()) return errorf("cartella ProgramData non disponibile: %w", programData.err);
  const std::wstring ours = programData.value + L"\\Darvia";
  if (Error e = win::ensureAdminFolder(ours, {.usersRead = true, .modifiers = {}})) return e;
  const std::wstring temp = ours + L"\\temp";
  if (Error e = win::ensureAdminFolder(temp, {})) return e;
  return temp;
}

// The machine's own variables (HKLM's, which only administrators set): CreateEnvironmentBlock with
// no token gives those and nothing of any user. None when it can't be had.
std::vector<EnvVar> machineVariables() {
  using CreateFn = BOOL(WINAPI*)(LPVOID*, HANDLE, BOOL);
  using DestroyFn = BOOL(WINAPI*)(LPVOID);
  static const auto create = win::systemProc<CreateFn>(L"userenv.dll", "CreateEnvironmentBlock");
  static const auto destroy = win::systemProc<DestroyFn>(L"userenv.dll", "DestroyEnvironmentBlock");
  std::vector<EnvVar> vars;
  void* block = nullptr;
  if (create == nullptr || destroy == nullptr || !create(&block, nullptr, FALSE) || block == nullptr)
    return vars;
  for (const wchar_t* entry = static_cast<const wchar_t*>(block); *entry != L'\0';
       entry += wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    vars.emplace_back(win::narrow(text.substr(0, equals)), win::narrow(text.substr(equals + 1)));
  }
  destroy(block);
  return vars;
}

// The children's environment block, built from the system (never from ours).
Result<std::u16string> childEnvironmentBlock() {
  auto temp = childTempFolder();
  if (!temp.ok()) return errorf("cartella temporanea dei programmi avviati non disponibile: %w", temp.err);
  ChildPlaces places;
  places.windows = placeOf(win::windowsFolder());
  places.system32 = placeOf(win::system32Folder());
  places.programFiles = placeOf(win::knownFolderPath(FOLDERID_ProgramFiles));
  places.programFilesX86 = placeOf(win::knownFolderPath(FOLDERID_ProgramFilesX86));
  places.commonFiles = placeOf(win::knownFolderPath(FOLDERID_ProgramFilesCommon));
  places.commonFilesX86 = placeOf(win::knownFolderPath(FOLDERID_ProgramFilesCommonX86));
  places.programData = placeOf(win::knownFolderPath(FOLDERID_ProgramData));
  places.publicFolder = placeOf(win::knownFolderPath(FOLDERID_Public));
  places.temp = win::narrow(temp.value);
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(name, &size)) places.computerName = win::narrow(std::wstring(name, size));
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  places.processors = info.dwNumberOfProcessors;
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      places.processorArchitecture = "AMD64";
      break;
    case PROCESSOR_ARCHITECTURE_ARM64:
      places.processorArchitecture = "ARM64";
      break;
    case PROCESSOR_ARCHITECTURE_INTEL:
      places.processorArchitecture = "x86";
      break;
    default:
      break;
  }
  if (places.windows.empty() || places.system32.empty()) return errorf("cartella di Windows non disponibile");
  return environmentBlock(childEnvironment(machineVariables(), places));
}

// An inheritable handle on the null device, for the standard handles nobody reads or writes.
Result<win::FileHandle> openNul() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  win::FileHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &sa, OPEN_EXISTING, 0, nullptr));
  if (!nul) return errorf("impossibile aprire il dispositivo nullo: %w", lastWindowsError());
  return nul;
}

bool setKillOnClose(HANDLE job, bool on) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = on ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) != 0;
}

// Counts the job's processes that still run (its list may still hold some that have ended) and,
// given `programs`, appends each one's program path in the job's order (empty text when it can't
// be read).
std::size_t runningIn(HANDLE job, std::vector<std::string>* programs = nullptr) {
  constexpr DWORD kMostListed = 256;
  constexpr std::size_t kIdsAt = offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) / sizeof(ULONG_PTR);
  ULONG_PTR buffer[kIdsAt + kMostListed] = {};  // the list's two counts, then the ids
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer);
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, sizeof buffer, nullptr) &&
      GetLastError() != ERROR_MORE_DATA) {
    if (programs != nullptr) programs->emplace_back();
    return 1;  // something may run, unknown what
  }
  std::size_t running = 0;
  for (DWORD i = 0; i < std::min<DWORD>(list->NumberOfProcessIdsInList, kMostListed); ++i) {
    win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                    static_cast<DWORD>(buffer[kIdsAt + i])));
    if (!process && GetLastError() == ERROR_INVALID_PARAMETER) continue;  // gone
    if (process && WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;
    ++running;
    if (programs == nullptr) continue;
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &size)) size = 0;
    programs->push_back(win::narrow(std::wstring(path, size)));
  }
  return running;
}

std::vector<std::string> programsIn(HANDLE job) {
  std::vector<std::string> programs;
  runningIn(job, &programs);
  return programs;
}

std::size_t activeProcesses(HANDLE job) { return runningIn(job); }

// A started child: still suspended until resume().
struct Child {
  win::Handle process;
  win::Handle thread;
  win::Handle job;  // closing it leaves the job's processes running

  // Lets it run and from then on leaves it to itself when this program ends.
  Error resume() {
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1) || !setKillOnClose(job.get(), false)) {
      const Error err = lastWindowsError();
      TerminateJobObject(job.get(), kKilledStatus);
      return errorf("impossibile avviare il processo: %w", err);
    }
    return {};
  }
};

// Starts the program suspended, hidden, without a console window, in the system folder, with the
// environment built from the system (childEnvironmentBlock) and in a job of its own. The child inherits
// exactly `in` and `out` (which must be inheritable) and no other handle of this process.
Result<Child> launch(const std::string& exe, const std::vector<std::string>& args, HANDLE in, HANDLE out) {
  Result<std::wstring> wexe = win::toWide(exe);
  if (!wexe.ok()) return errorf("percorso del programma non valido: %w", wexe.err);
  Result<std::wstring> line = win::toWide(buildCommandLine(exe, args));
  if (!line.ok()) return errorf("argomenti del programma non validi: %w", line.err);
  Result<std::wstring> folder = systemFolder();
  if (!folder.ok()) return folder.err;
  Result<std::u16string> environment = childEnvironmentBlock();
  if (!environment.ok()) return environment.err;
  // Until it runs, the job's closing kills it: should this program end in between, no suspended
  // process is left behind.
  win::Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job || !setKillOnClose(job.get(), true)) {
    return errorf("impossibile creare il gruppo di processi: %w", lastWindowsError());
  }

  HANDLE inherited[2] = {in, out};
  const DWORD inheritedCount = in == out ? 1 : 2;
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return errorf("impossibile preparare l'avvio del processo: %w", lastWindowsError());
  }
  win::ScopeExit freeAttributes([attributes] { DeleteProcThreadAttributeList(attributes); });
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 inheritedCount * sizeof(HANDLE), nullptr, nullptr)) {
    return errorf("impossibile preparare l'avvio del processo: %w", lastWindowsError());
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = out;
  si.lpAttributeList = attributes;
  PROCESS_INFORMATION pi{};
  const DWORD flags =
      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
  if (!CreateProcessW(wexe.value.c_str(), line.value.data(), nullptr, nullptr, TRUE, flags,
                      environment.value.data(), folder.value.c_str(), &si.StartupInfo, &pi)) {
    return errorf("impossibile avviare %s: %w", exe, lastWindowsError());
  }
  win::Handle process(pi.hProcess);
  win::Handle thread(pi.hThread);
  // Still suspended: it cannot have started anything outside the job yet.
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    const Error err = lastWindowsError();
    TerminateProcess(process.get(), kKilledStatus);
    return errorf("impossibile controllare il processo avviato: %w", err);
  }
  return Child{std::move(process), std::move(thread), std::move(job)};
}

// Kills the child and everything it started, and gives them a moment to go: until the job is
// empty, so that what replaces one of them finds its place free (RustDesk's tray takes a mutex).
void killTree(const Child& child) {
  TerminateJobObject(child.job.get(), kKilledStatus);
  const Steady::time_point until = Steady::now() + kDyingGrace;
  WaitForSingleObject(child.process.get(), millisUntil(until, 60 * 1000));
  while (activeProcesses(child.job.get()) > 0 && Steady::now() < until) Sleep(kPollMs);
}

enum class Drained { kEnd, kEmpty, kMore };

// Reads what the pipe holds now, at most one slice, keeping the first kOutputCap bytes.
// kEnd: the end of the pipe (every writer gone), or it cannot be read at all; kEmpty: nothing
// more for now; kMore: the slice is full and more is waiting.
Drained drain(HANDLE pipe, std::string& output) {
  char buf[16 * 1024];
  std::size_t taken = 0;
  while (taken < kDrainSlice) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return Drained::kEnd;
    if (available == 0) return Drained::kEmpty;
    DWORD got = 0;
    if (!ReadFile(pipe, buf, std::min<DWORD>(available, sizeof buf), &got, nullptr)) return Drained::kEnd;
    taken += got;
    if (output.size() < kOutputCap)
      output.append(buf, std::min<std::size_t>(got, kOutputCap - output.size()));
  }
  return Drained::kMore;
}

struct StartedState {
  Mutex mu;
  CondVar cv;
  bool done = false;
  Error result;
};

class StartedProcess final : public RunningProcess {
 public:
  StartedProcess(std::shared_ptr<Child> child, std::shared_ptr<StartedState> state)
      : child_(std::move(child)), state_(std::move(state)) {}
  Error wait() override {
    UniqueLock lock(state_->mu);
    state_->cv.wait(lock, [this] { return state_->done; });
    return state_->result;
  }
  std::vector<std::string> jobPrograms() override { return programsIn(child_->job.get()); }
  std::vector<std::string> endJob() override {
    std::vector<std::string> programs = programsIn(child_->job.get());
    if (activeProcesses(child_->job.get()) > 0) killTree(*child_);
    return programs;
  }

 private:
  std::shared_ptr<Child> child_;
  std::shared_ptr<StartedState> state_;
};

// Looks after a started process until it ends, killing it with its tree if it still runs at the
// limit, and records how it ended; then ends at the limit whatever it left running.
void watch(const std::shared_ptr<Child>& child, const std::shared_ptr<StartedState>& state,
           Steady::time_point deadline, Clock::Duration limit) {
  bool exited = false;
  while (!exited && Steady::now() < deadline) {
    exited = WaitForSingleObject(child->process.get(), millisUntil(deadline, 60 * 1000)) == WAIT_OBJECT_0;
  }
  Error result;
  if (exited) {
    result = exitStatus(child->process.get());
  } else {
    killTree(*child);
    result = killedError(limit);
  }
  {
    std::lock_guard lock(state->mu);
    state->done = true;
    state->result = result;
  }
  state->cv.notify_all();
  while (activeProcesses(child->job.get()) > 0 && Steady::now() < deadline)
    Sleep(millisUntil(deadline, 1000));
  if (activeProcesses(child->job.get()) > 0) killTree(*child);
}

void startThread(std::function<void()> task) { Thread(std::move(task)).detach(); }

class WinProcessRunner final : public ProcessRunner {
 public:
  explicit WinProcessRunner(TaskStarter startTask) : startTask_(std::move(startTask)) {}

  ProcessOutcome run(const std::string& exe, const std::vector<std::string>& args,
                     Clock::Duration limit) override {
    const Steady::time_point deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(limit);
    win::Handle readEnd;
    win::Handle writeEnd;
    if (!CreatePipe(readEnd.put(), writeEnd.put(), nullptr, kPipeBuffer)) {
      return {"", errorf("impossibile creare la pipe per l'output: %w", lastWindowsError())};
    }
    if (!SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      return {"", errorf("impossibile creare la pipe per l'output: %w", lastWindowsError())};
    }
    Result<win::FileHandle> nul = openNul();
    if (!nul.ok()) return {"", nul.err};
    Result<Child> child = launch(exe, args, nul.value.get(), writeEnd.get());
    // From here only the child's tree holds the write end: the pipe ends when they are all gone.
    writeEnd.reset();
    nul.value.reset();
    if (!child.ok()) return {"", child.err};
    if (Error err = child.value.resume()) return {"", err};
    const HANDLE process = child.value.process.get();

    std::string output;
    bool ended = false;  // the end of the pipe: every writer gone
    bool killed = false;
    for (;;) {
      if (!ended) ended = drain(readEnd.get(), output) == Drained::kEnd;
      if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) break;
      if (Steady::now() >= deadline) {
        killTree(child.value);
        killed = true;
        break;
      }
      WaitForSingleObject(process, std::max<DWORD>(millisUntil(deadline, kPollMs), 1));
    }
    // Everything the program wrote before it ended is in the pipe by now. What it started may keep
    // the pipe open for as long as it runs: that is not waited for beyond a short grace.
    const Steady::time_point graceEnd = Steady::now() + kReadGrace;
    while (!ended) {
      const Drained got = drain(readEnd.get(), output);
      ended = got == Drained::kEnd;
      if (ended || Steady::now() >= graceEnd) break;
      if (got == Drained::kEmpty) Sleep(kPollMs);
    }
    if (!killed && activeProcesses(child.value.job.get()) > 0) killTree(child.value);  // what it left running
    return {std::move(output), killed ? killedError(limit) : exitStatus(process)};
  }

  Result<std::unique_ptr<RunningProcess>> start(const std::string& exe, const std::vector<std::string>& args,
                                                Clock::Duration limit) override {
    const Steady::time_point deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(limit);
    Result<win::FileHandle> nul = openNul();
    if (!nul.ok()) return nul.err;
    Result<Child> launched = launch(exe, args, nul.value.get(), nul.value.get());
    nul.value.reset();
    if (!launched.ok()) return launched.err;
    auto child = std::make_shared<Child>(std::move(launched.value));
    auto state = std::make_shared<StartedState>();
    // The watcher must exist before the program runs: without it nothing would end it at its limit.
    try {
      startTask_([child, state, deadline, limit] { watch(child, state, deadline, limit); });
    } catch (const ThreadRefused& e) {
      TerminateProcess(child->process.get(), kKilledStatus);  // still suspended: it never ran
      return errorf("impossibile sorvegliare il processo da avviare: %s", e.what());
    }
    if (Error err = child->resume()) return err;
    return std::unique_ptr<RunningProcess>(std::make_unique<StartedProcess>(child, state));
  }

  Error childFolder() override {
    const Result<std::wstring> temp = childTempFolder();
    return temp.ok() ? Error() : temp.err;
  }

 private:
  TaskStarter startTask_;
};

}  // namespace

ProcessRunner& realProcessRunner() {
  // Never destroyed: a run still in progress when the program ends may use it until the very end.
  static auto* runner = new WinProcessRunner(startThread);
  return *runner;
}

std::unique_ptr<ProcessRunner> makeProcessRunner(TaskStarter startTask) {
  return std::make_unique<WinProcessRunner>(std::move(startTask));
}

}  // namespace darvia
