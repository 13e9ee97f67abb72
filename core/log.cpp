#include "core/log.h"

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
}

void Log::close() {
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
