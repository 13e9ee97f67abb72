#pragma once
#include <string>

namespace darvia {

// Full path of Notepad in the Windows system folder; empty when the folder can't be had.
std::wstring notepadProgram();

}  // namespace darvia
