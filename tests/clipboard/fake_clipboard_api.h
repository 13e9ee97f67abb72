#pragma once
// The system clipboard in memory, as this program's ClipboardApi sees it, with knobs for what can
// go wrong: another program holding it open, memory that cannot be had, data the system refuses.
// Blocks are tracked, so a block that is neither placed nor freed (a leak) or freed twice shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "clipboard/clipboard_api.h"

namespace darvia::testing {

class FakeClipboardApi final : public ClipboardApi {
 public:
  using Bytes = std::vector<std::byte>;

  ~FakeClipboardApi() override {
    for (Block b : live) delete static_cast<Bytes*>(b);
  }

  // The clipboard's content: format → data.
  std::map<std::uint32_t, Bytes> formats;
  std::uint32_t sequence = 100;
  bool openHere = false;
  bool ownerHere = false;  // this program emptied it last
  // Closing after a change moves the number this much more (Wine synthesizes text formats then).
  std::uint32_t closeMoves = 0;
  bool changedSinceOpen = false;
  // Runs right after a close (another program acting in that moment).
  std::function<void()> afterClose;
  // Open attempts that fail before one succeeds (another program holds the clipboard); negative:
  // every attempt fails.
  int heldFor = 0;
  int openAttempts = 0;
  int emptied = 0;
  // Allocation fails when this says so (given the bytes asked for).
  std::function<bool(const Bytes&)> failAlloc;
  // Formats whose data the system refuses (0, a failed registration, is always refused).
  std::set<std::uint32_t> refuse;
  std::set<std::string> refuseNamed;   // the same, by registered name
  std::set<std::string> failRegister;  // names whose registration fails
  std::map<std::string, std::uint32_t> registered;
  std::vector<std::uint32_t> placed;  // formats of the blocks the system accepted, in order
  std::set<Block> live;               // allocated, neither placed nor freed

  // Another program copies a text.
  void otherProgramCopies(const std::string& text) {
    formats.clear();
    ownerHere = false;
    formats[13] = Bytes(text.size());
    ++sequence;
  }
  bool has(std::string_view name) const {
    auto it = registered.find(std::string(name));
    return it != registered.end() && formats.count(it->second) != 0;
  }
  Bytes data(std::string_view name) const { return formats.at(registered.at(std::string(name))); }
  // The CF_UNICODETEXT data as UTF-16 units, NUL included.
  std::u16string unicodeText() const {
    const Bytes& b = formats.at(13);
    std::u16string s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      s.push_back(static_cast<char16_t>(static_cast<unsigned>(b[i]) | static_cast<unsigned>(b[i + 1]) << 8));
    }
    return s;
  }

  bool open() override {
    ++openAttempts;
    EXPECT_FALSE(openHere) << "opened twice";
    if (heldFor < 0) return false;
    if (heldFor > 0) {
      --heldFor;
      return false;
    }
    openHere = true;
    return true;
  }
  void close() override {
    EXPECT_TRUE(openHere) << "closed without being open";
    openHere = false;
    if (changedSinceOpen) sequence += closeMoves;
    changedSinceOpen = false;
    if (afterClose) afterClose();
  }
  void empty() override {
    EXPECT_TRUE(openHere) << "emptied while not open";
    formats.clear();
    ownerHere = true;
    changedSinceOpen = true;
    ++emptied;
    ++sequence;
  }
  std::uint32_t sequenceNumber() override { return sequence; }
  bool ownedHere() override { return ownerHere; }
  Block globalBytes(std::span<const std::byte> bytes) override {
    Bytes copy(bytes.begin(), bytes.end());
    if (failAlloc && failAlloc(copy)) return nullptr;
    Block b = new Bytes(std::move(copy));
    live.insert(b);
    return b;
  }
  void freeBlock(Block block) override {
    EXPECT_EQ(live.erase(block), 1u) << "freed a block that is not the caller's";
    delete static_cast<Bytes*>(block);
  }
  std::uint32_t registerFormat(std::string_view name) override {
    if (failRegister.count(std::string(name)) != 0) return 0;
    const auto next = 0xC100 + static_cast<std::uint32_t>(registered.size());
    return registered.emplace(std::string(name), next).first->second;
  }
  bool setData(std::uint32_t format, Block block) override {
    EXPECT_TRUE(openHere) << "data set while not open";
    EXPECT_EQ(live.count(block), 1u) << "placed a block that is not the caller's";
    if (format == 0 || refuse.count(format) != 0 || !openHere) return false;
    for (const auto& name : refuseNamed) {
      if (registered.count(name) != 0 && registered.at(name) == format) return false;
    }
    formats[format] = *static_cast<Bytes*>(block);
    live.erase(block);
    delete static_cast<Bytes*>(block);
    placed.push_back(format);
    ++sequence;
    return true;
  }
};

}  // namespace darvia::testing
