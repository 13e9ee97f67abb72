#pragma once
// Copying a text to the clipboard for a limited time: the text goes on the clipboard marked so
// that clipboard monitors, the clipboard history and the cloud clipboard leave it out, and is
// removed again `clearAfter` later (60 seconds in the program) unless the clipboard has changed
// since, in which case it is left alone. After a clearing the page is told ("D.clipCleared()").
//
// setClipboard runs on the UI thread; each successful write starts one clearing task (a task of
// the clock) that only sleeps and then queues the clearing check for the UI thread through the
// window's dispatch queue. Writes and checks are serialised by one mutex.
#include <chrono>
#include <memory>
#include <string>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_api.h"
#include "core/clock.h"
#include "platform/window.h"

namespace darvia {

class TimedClipboard final : public Clipboard {
 public:
  static constexpr Clock::Duration kClearAfter = std::chrono::seconds(60);

  // `view` must outlive this object. A clearing task that wakes after this object is gone does
  // nothing.
  TimedClipboard(std::unique_ptr<ClipboardApi> api, Window& view, Clock& clock,
                 Clock::Duration clearAfter = kClearAfter);
  ~TimedClipboard() override;
  TimedClipboard(const TimedClipboard&) = delete;
  TimedClipboard& operator=(const TimedClipboard&) = delete;

  // True when the text is on the clipboard. False when the clipboard could not be opened (it is
  // then untouched), the text could not be placed (it is then left empty) or no clearing task
  // could be started (the text is then taken off again).
  bool setClipboard(const std::string& text) override;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace darvia
