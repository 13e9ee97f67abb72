#pragma once
// Windows command lines built so that the child's argument parser (CommandLineToArgvW and the
// C runtime's) gives back every argument exactly as passed, whatever it contains. Works on UTF-8
// text: only blanks, tabs, quotes and backslashes are special, all of them ASCII.
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

// One argument, quoted only when it has to be (empty, blank, tab, line end or quote inside).
std::string quoteArgument(std::string_view arg);
// The program path quoted as the first token (the path itself holds no quotes), then each
// argument quoted, joined with single blanks.
std::string buildCommandLine(std::string_view exe, const std::vector<std::string>& args);

}  // namespace darvia
