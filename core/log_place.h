#pragma once
// Where the log file is opened. The elevated program appends to it, so on Windows the folder must
// be one that only administrators own and write, and the file must not be a link to another
// place (core/log_place_win.cpp); a place that fails that is not written to at all, like any place
// that can't be written. Native builds, which only run tests, use the System seam as it is.
#include <memory>
#include <string_view>

#include "core/error.h"
#include "core/system.h"

namespace darvia {

class LogPlace {
 public:
  virtual ~LogPlace() = default;
  // Makes sure the folder exists and opens the file in it for appending, creating it when missing,
  // shared with other programs for reading and writing.
  virtual Result<std::unique_ptr<AppendFile>> open(System& sys, std::string_view folder,
                                                   std::string_view path) = 0;
};

LogPlace& systemLogPlace();

}  // namespace darvia
