#pragma once
// The system clipboard's primitive operations, one system call each. The decisions around them
// (retrying the open, what is placed, which blocks are freed, when a write is cleared) live in
// TimedClipboard and are tested against a fake; the Windows implementation is
// clipboard/clipboard_api_win.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace darvia {

class ClipboardApi {
 public:
  // A movable global memory block; null for none.
  using Block = void*;

  virtual ~ClipboardApi() = default;

  // One attempt to open the clipboard for this program's window.
  virtual bool open() = 0;
  virtual void close() = 0;
  // Empties the open clipboard and makes this program's window its owner.
  virtual void empty() = 0;
  // The clipboard's sequence number; every change of the clipboard moves it.
  virtual std::uint32_t sequenceNumber() = 0;
  // True when this program's window owns the clipboard (it was the last to empty it).
  virtual bool ownedHere() = 0;
  // A new movable block holding a copy of the bytes, or null when none can be had.
  virtual Block globalBytes(std::span<const std::byte> bytes) = 0;
  virtual void freeBlock(Block block) = 0;
  // The number of the registered format with this name; 0 when registering fails.
  virtual std::uint32_t registerFormat(std::string_view name) = 0;
  // Places the block on the open clipboard under the format. On success the system owns the
  // block; on failure it stays the caller's.
  virtual bool setData(std::uint32_t format, Block block) = 0;
};

}  // namespace darvia
