#include "core/log.h"

#include "core/folder_notes.h"
#include "core/text.h"

namespace darvia {

void Log::open() {
  // The known folder, never the ProgramData variable: without it there is no log at all.
  auto programData = sys_.systemFolder(SystemFolder::ProgramData);
  if (programData.ok() && !programData.value.empty()) {
    const std::string folder = joinPath({programData.value, "Darvia"});
    const std::string path = joinPath({folder, "installazione-assistenza.log"});
    auto file = place_.open(sys_, folder, path);
    std::lock_guard lock(mu_);
    path_ = path;
    if (file.ok()) file_ = std::move(file.value);
  }
  logf("======== Darvia Assistenza %s - avvio su %s ========", kAppVersion, sys_.computerName());
  // What was done to the program's folders, the log's own among them, from now on goes here.
  bool opened = false;
  {
    std::lock_guard lock(mu_);
    opened = file_ != nullptr;
  }
  if (opened) setFolderNoteSink(this, [this](const std::string& note) { logf("%s", note); });
}

void Log::close() {
  clearFolderNoteSink(this);
  std::lock_guard lock(mu_);
  file_.reset();
}

std::string Log::path() const {
  std::lock_guard lock(mu_);
  return path_;
}

void Log::writeLocked(const std::string& message) {
  const std::string line = logTimestamp(sys_.localNow()) + "  " + message + "\r\n";
  (void)file_->append(line);  // a failed write loses this line only
}

}  // namespace darvia
