#include "clipboard/timed_clipboard.h"

#include <array>
#include <mutex>
#include <vector>

#include "core/text.h"
#include "core/threads.h"

namespace darvia {

namespace {

constexpr std::uint32_t kUnicodeText = 13;  // CF_UNICODETEXT
constexpr int kOpenAttempts = 10;
constexpr auto kOpenPause = std::chrono::milliseconds(50);

// Registered formats placed beside the text, each with a 32-bit zero: clipboard monitors skip
// the content, and the clipboard history and the cloud clipboard do not take it.
constexpr std::array<std::string_view, 3> kMarkerFormats = {
    "ExcludeClipboardContentFromMonitorProcessing",
    "CanIncludeInClipboardHistory",
    "CanUploadToCloudClipboard",
};

// The text as UTF-16 little-endian code units with a terminating NUL unit.
Result<std::vector<std::byte>> unicodeTextBytes(const std::string& text) {
  auto units = utf8ToUtf16(text);
  if (!units.ok()) return units.err;
  std::vector<std::byte> bytes;
  bytes.reserve((units.value.size() + 1) * 2);
  for (char16_t u : units.value) {
    bytes.push_back(static_cast<std::byte>(u & 0xFF));
    bytes.push_back(static_cast<std::byte>(u >> 8));
  }
  bytes.insert(bytes.end(), 2, std::byte{0});
  return bytes;
}

}  // namespace

// Everything a clearing task needs, shared with it so that it never reaches a destroyed object.
struct TimedClipboard::Shared {
  Shared(std::unique_ptr<ClipboardApi> a, Window& v, Clock& c, Clock::Duration d)
      : api(std::move(a)), clock(c), clearAfter(d), view(&v) {}

  // Up to ten attempts, 50 ms apart (also after the last one): the UI thread is held for at most
  // about half a second while another program has the clipboard open.
  bool openClipboard() {
    for (int i = 0; i < kOpenAttempts; ++i) {
      if (api->open()) return true;
      clock.sleepFor(kOpenPause);
    }
    return false;
  }

  // Closing can move the number once more: Wine adds the text's synthesized formats (CF_TEXT,
  // CF_OEMTEXT, CF_LOCALE) then. The number after closing still belongs to this write while the
  // window owns the clipboard; should another program have taken it right after the close, the
  // number read while open is kept, which no later check can match, so that program's content is
  // never cleared.
  std::uint32_t numberAfterClosing(std::uint32_t whileOpen) {
    const std::uint32_t now = api->sequenceNumber();
    if (now == whileOpen || !api->ownedHere()) return whileOpen;
    return now;
  }

  Window* currentView() {
    std::lock_guard lock(viewMu);
    return view;
  }

  // The clearing task: sleeps, then queues the check on the UI thread.
  static void clearLater(const std::shared_ptr<Shared>& self, std::uint32_t sequence) {
    self->clock.sleepFor(self->clearAfter);
    std::lock_guard lock(self->viewMu);
    if (self->view == nullptr) return;
    self->view->dispatch([self, sequence] { self->clearIfUnchanged(sequence); });
  }

  // The clearing check, on the UI thread: clears only when nothing has touched the clipboard
  // since the write that carried `sequence`.
  void clearIfUnchanged(std::uint32_t sequence) {
    std::lock_guard lock(clipMu);
    Window* v = currentView();
    if (v == nullptr) return;
    if (api->sequenceNumber() != sequence) return;
    if (!openClipboard()) return;  // held by another program: the text stays, no notice
    api->empty();
    api->close();
    v->eval("D.clipCleared()");
  }

  const std::unique_ptr<ClipboardApi> api;
  Clock& clock;
  const Clock::Duration clearAfter;
  Mutex clipMu;  // one whole write or one whole check at a time
  Mutex viewMu;
  Window* view;  // null once the clipboard object is gone
};

TimedClipboard::TimedClipboard(std::unique_ptr<ClipboardApi> api, Window& view, Clock& clock,
                               Clock::Duration clearAfter)
    : shared_(std::make_shared<Shared>(std::move(api), view, clock, clearAfter)) {}

TimedClipboard::~TimedClipboard() {
  std::lock_guard lock(shared_->viewMu);
  shared_->view = nullptr;
}

bool TimedClipboard::setClipboard(const std::string& text) {
  // Converted before the clipboard is touched: a text that is not valid UTF-8 leaves it as it is.
  auto bytes = unicodeTextBytes(text);
  if (!bytes.ok()) return false;

  Shared& s = *shared_;
  std::lock_guard lock(s.clipMu);
  if (!s.openClipboard()) return false;
  // Closed on every way out, before the mutex is released.
  struct Closer {
    ClipboardApi& api;
    bool open = true;
    void closeNow() {
      if (open) api.close();
      open = false;
    }
    ~Closer() { closeNow(); }
  } closer{*s.api};

  s.api->empty();
  ClipboardApi::Block textBlock = s.api->globalBytes(bytes.value);
  if (textBlock == nullptr) return false;
  if (!s.api->setData(kUnicodeText, textBlock)) {
    s.api->freeBlock(textBlock);
    return false;
  }

  const std::array<std::byte, 4> zero{};
  for (std::string_view name : kMarkerFormats) {
    ClipboardApi::Block block = s.api->globalBytes(zero);
    if (block == nullptr) continue;
    if (!s.api->setData(s.api->registerFormat(name), block)) s.api->freeBlock(block);
  }

  // Read while the clipboard is still open, so the number is the one of this very write.
  const std::uint32_t whileOpen = s.api->sequenceNumber();
  closer.closeNow();
  const std::uint32_t sequence = s.numberAfterClosing(whileOpen);
  if (s.clock.spawn([self = shared_, sequence] { Shared::clearLater(self, sequence); })) {
    // Nothing would clear it later: the text goes again at once, and the copy has failed.
    if (s.api->sequenceNumber() == sequence && s.openClipboard()) {
      s.api->empty();
      s.api->close();
    }
    return false;
  }
  return true;
}

}  // namespace darvia
