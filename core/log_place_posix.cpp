/*
 * Hands both steps to the System seam: the folder is created first, its failure ignored, so that
 * openAppend's result alone decides.
 */
#include "core/log_place.h"

namespace darvia {

namespace {

class SystemLogPlace final : public LogPlace {
 public:
  Result<std::unique_ptr<AppendFile>> open(System& sys, std::string_view folder,
                                           std::string_view path) override {
    (void)sys.createDirectories(folder);
    return sys.openAppend(path);
  }
};

}  // namespace

LogPlace& systemLogPlace() {
  static auto* place = new SystemLogPlace();
  return *place;
}

}  // namespace darvia
