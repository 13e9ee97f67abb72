#pragma once
// The seam to the clipboard as the copy action uses it. The real one (clipboard/clipboard_win.h)
// keeps the text out of clipboard history and clears it again after 60 seconds.
#include <string>

namespace darvia {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts the text on the clipboard; true when it is there.
  virtual bool setClipboard(const std::string& text) = 0;
};

}  // namespace darvia
