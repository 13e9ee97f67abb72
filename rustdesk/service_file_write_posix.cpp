// Native builds have no RustDesk service files.
#include "rustdesk/service_file_write.h"

namespace darvia {

Error replaceServiceFile(const std::string& path, std::string_view) {
  return Error::msg(path + ": nessun servizio RustDesk in questa build");
}

}  // namespace darvia
