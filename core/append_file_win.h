#pragma once
// An AppendFile over a file handle opened for appending (FILE_APPEND_DATA); it owns the handle.
#include <memory>

#include "core/system.h"
#include "core/win_handle.h"

namespace darvia::win {

std::unique_ptr<AppendFile> appendFileOn(FileHandle file);

}  // namespace darvia::win
