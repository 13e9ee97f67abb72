#pragma once
// The installation log: one append-only UTF-8 file, one line per message:
// "<local timestamp>  <message>\r\n". logf never fails and may be called from any task;
// lines never interleave.
#include <memory>
#include <mutex>
#include <string>

#include "core/format.h"
#include "core/log_place.h"
#include "core/system.h"
#include "core/threads.h"

namespace darvia {

inline constexpr const char* kAppVersion = "1.4";

class Log {
 public:
  explicit Log(System& sys, LogPlace& place = systemLogPlace()) : sys_(sys), place_(place) {}
  ~Log() { close(); }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens the log in "<ProgramData>\Darvia\installazione-assistenza.log", ProgramData being the
  // system's known folder (through the LogPlace,
  // which refuses a place a standard user could have prepared) and writes the start header.
  // Failures leave the log closed; every later line is then dropped silently.
  void open();
  // Once open, the log also takes the notes about the program's folders (core/folder_notes.h),
  // those kept from before it was open first.
  // Closes the file; nothing is written afterwards.
  void close();
  // The log file's full path, set by open() whatever the outcome (empty only when the system gave
  // no ProgramData folder).
  std::string path() const;

  template <class... Args>
  void logf(std::string_view fmt, const Args&... args) {
    std::lock_guard lock(mu_);
    if (!file_) return;
    writeLocked(formatArgs(fmt, {FormatArg(args)...}));
  }

 private:
  void writeLocked(const std::string& message);

  System& sys_;
  LogPlace& place_;
  mutable Mutex mu_;
  std::string path_;
  std::unique_ptr<AppendFile> file_;
};

}  // namespace darvia
