#pragma once
// Telling the user something outside the page: a modal box with no owner window, the program's
// caption and an information icon, which offers nothing to click through but OK.
#include <string>

namespace darvia {

// Shows the box and returns when the user has closed it.
void noticeBox(const std::string& text);
// Shows the box from a task of its own and returns at once: the window and the run go on.
void showNotice(const std::string& text);

}  // namespace darvia
