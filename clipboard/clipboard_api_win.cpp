/*
 * Carries out TimedClipboard's primitive operations with Win32 calls. The functions are looked up
 * together on first use and kept in one table that the API objects share; each operation checks
 * its pointers before calling. windowsClipboard joins these operations with the window and the
 * clock.
 */
#include <windows.h>

#include <cstring>

#include "clipboard/clipboard_win.h"
#include "clipboard/timed_clipboard.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"

namespace darvia {

namespace {

// The clipboard and global-memory functions, bound by name on first use from user32.dll and
// kernel32.dll in the system folder. A missing function counts as a failing call.
struct ClipboardFunctions {
  decltype(&::OpenClipboard) openClipboard = user32<decltype(&::OpenClipboard)>("OpenClipboard");
  decltype(&::CloseClipboard) closeClipboard = user32<decltype(&::CloseClipboard)>("CloseClipboard");
  decltype(&::EmptyClipboard) emptyClipboard = user32<decltype(&::EmptyClipboard)>("EmptyClipboard");
  decltype(&::SetClipboardData) setClipboardData = user32<decltype(&::SetClipboardData)>("SetClipboardData");
  decltype(&::RegisterClipboardFormatW) registerClipboardFormat =
      user32<decltype(&::RegisterClipboardFormatW)>("RegisterClipboardFormatW");
  decltype(&::GetClipboardSequenceNumber) getClipboardSequenceNumber =
      user32<decltype(&::GetClipboardSequenceNumber)>("GetClipboardSequenceNumber");
  decltype(&::GetClipboardOwner) getClipboardOwner =
      user32<decltype(&::GetClipboardOwner)>("GetClipboardOwner");
  decltype(&::GlobalAlloc) globalAlloc = kernel32<decltype(&::GlobalAlloc)>("GlobalAlloc");
  decltype(&::GlobalLock) globalLock = kernel32<decltype(&::GlobalLock)>("GlobalLock");
  decltype(&::GlobalUnlock) globalUnlock = kernel32<decltype(&::GlobalUnlock)>("GlobalUnlock");
  decltype(&::GlobalFree) globalFree = kernel32<decltype(&::GlobalFree)>("GlobalFree");

  template <class Fn>
  static Fn user32(const char* name) {
    return win::systemProc<Fn>(L"user32.dll", name);
  }
  template <class Fn>
  static Fn kernel32(const char* name) {
    return win::systemProc<Fn>(L"kernel32.dll", name);
  }
};

const ClipboardFunctions& functions() {
  static const ClipboardFunctions* f = new ClipboardFunctions();  // outlives detached tasks
  return *f;
}

class WindowsClipboardApi final : public ClipboardApi {
 public:
  explicit WindowsClipboardApi(HWND owner) : owner_(owner), f_(functions()) {}

  // The window named here becomes the owner when EmptyClipboard is called, and ownedHere compares
  // against it later.
  bool open() override { return f_.openClipboard != nullptr && f_.openClipboard(owner_) != 0; }
  void close() override {
    if (f_.closeClipboard != nullptr) f_.closeClipboard();
  }
  void empty() override {
    if (f_.emptyClipboard != nullptr) f_.emptyClipboard();
  }
  std::uint32_t sequenceNumber() override {
    return f_.getClipboardSequenceNumber != nullptr ? f_.getClipboardSequenceNumber() : 0;
  }

  // Lets TimedClipboard tell its own late change from another program's: if the number is 41 while
  // open and 44 after closing, 44 is kept only when this is true.
  bool ownedHere() override { return f_.getClipboardOwner != nullptr && f_.getClipboardOwner() == owner_; }

  Block globalBytes(std::span<const std::byte> bytes) override {
    // Checked together before allocating, since a block that can't be locked, unlocked or freed
    // would be of no use or would leak.
    if (f_.globalAlloc == nullptr || f_.globalLock == nullptr || f_.globalUnlock == nullptr ||
        f_.globalFree == nullptr) {
      return nullptr;
    }
    // The clipboard takes movable blocks only. Such a handle is not an address, so the block is
    // locked to get one.
    HGLOBAL block = f_.globalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr) return nullptr;
    void* p = f_.globalLock(block);
    if (p == nullptr) {
      f_.globalFree(block);
      return nullptr;
    }
    // An empty span may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    // The block must be unlocked before it is placed on the clipboard. The result is ignored
    // because zero is also the normal answer when the last lock goes.
    f_.globalUnlock(block);
    return block;
  }

  void freeBlock(Block block) override {
    if (f_.globalFree != nullptr) f_.globalFree(block);
  }

  // Registering a name again gives the same number, so doing it on every copy adds no new formats.
  std::uint32_t registerFormat(std::string_view name) override {
    if (f_.registerClipboardFormat == nullptr) return 0;
    return f_.registerClipboardFormat(win::wide(name).c_str());
  }

  // SetClipboardData returns null on failure. The caller relies on this to know who owns the
  // block: after false it must free it, after true it must not touch it.
  bool setData(std::uint32_t format, Block block) override {
    return f_.setClipboardData != nullptr && f_.setClipboardData(format, block) != nullptr;
  }

 private:
  HWND owner_;
  const ClipboardFunctions& f_;
};

}  // namespace

std::unique_ptr<ClipboardApi> windowsClipboardApi(void* owner) {
  return std::make_unique<WindowsClipboardApi>(static_cast<HWND>(owner));
}

// The handle is read once, here, so the window must already have been created. The window itself
// is passed too, for queueing the later clearing on its thread and telling the page.
std::unique_ptr<Clipboard> windowsClipboard(Window& view, Clock& clock, Clock::Duration clearAfter) {
  return std::make_unique<TimedClipboard>(windowsClipboardApi(view.nativeHandle()), view, clock, clearAfter);
}

}  // namespace darvia
