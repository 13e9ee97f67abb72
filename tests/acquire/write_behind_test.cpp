#include "acquire/write_behind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace darvia {
namespace {

// A file that keeps what is written, fails from a given write on, and can hold its first write
// until the test opens a gate (a wait of at most 30 s: the gate's opening is what the test checks,
// never how long anything took).
class RecordingFile final : public TargetFile {
 public:
  Error write(std::span<const char> bytes) override {
    std::unique_lock lock(m);
    ++writes;
    if (holdFirst && writes == 1) {
      gateSeenOpen = cv.wait_for(lock, std::chrono::seconds(30), [this] { return gateOpen; });
    }
    if (writes >= failFrom) return Error::msg("disco pieno");
    content.append(bytes.data(), bytes.size());
    return {};
  }
  Result<FileIdentity> identity() const override { return FileIdentity{}; }
  void openGate() {
    std::lock_guard lock(m);
    gateOpen = true;
    cv.notify_all();
  }

  std::mutex m;
  std::condition_variable cv;
  std::string content;
  int writes = 0;
  int failFrom = 1 << 30;
  bool holdFirst = false, gateOpen = false, gateSeenOpen = false;
};

// Reads `text` into the writer in pieces of at most `step` bytes; returns the buffers used.
std::set<const char*> feed(WriteBehind& writer, const std::string& text, std::size_t step) {
  std::set<const char*> used;
  for (std::size_t at = 0; at < text.size();) {
    std::span<char> buf = writer.buffer();
    if (buf.empty()) break;
    used.insert(buf.data());
    const std::size_t n = std::min({step, buf.size(), text.size() - at});
    text.copy(buf.data(), n, at);
    writer.push(n);
    at += n;
  }
  return used;
}

std::string sample(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

TEST(WriteBehind, WritesEveryPieceWholeAndInOrderThroughAFixedSetOfBuffers) {
  for (const std::size_t step : {1u, 3u, 64u, 100u, 1000u}) {
    RecordingFile file;
    const std::string text = sample(10007);
    std::set<const char*> used;
    {
      WriteBehind writer(file, 64, 3);
      used = feed(writer, text, step);
      writer.buffer();  // handed out and given back empty: nothing is written
      writer.push(0);
      EXPECT_FALSE(writer.finish());
    }
    EXPECT_EQ(file.content, text) << "pieces of " << step;
    EXPECT_LE(used.size(), 3u) << "more buffers than were given";
  }
}

TEST(WriteBehind, TheNextPiecesAreReadWhileOneIsBeingWritten) {
  RecordingFile file;
  file.holdFirst = true;
  WriteBehind writer(file, 16, 3);
  // The first piece's write waits for the gate; the reader still gets the other two buffers.
  const std::string text = sample(48);
  for (int i = 0; i < 3; ++i) {
    std::span<char> buf = writer.buffer();
    ASSERT_EQ(buf.size(), 16u);
    text.copy(buf.data(), 16, 16 * static_cast<std::size_t>(i));
    writer.push(16);
  }
  file.openGate();
  EXPECT_FALSE(writer.finish());
  EXPECT_TRUE(file.gateSeenOpen) << "the write waited for the reader: the reader had to wait for the write";
  EXPECT_EQ(file.content, text);
}

TEST(WriteBehind, AFailedWriteStopsTheWritingAndIsTheAnswer) {
  RecordingFile file;
  file.failFrom = 2;
  WriteBehind writer(file, 10, 2);
  const std::string text = sample(100000);
  feed(writer, text, 10);  // ends when a buffer is refused
  const Error err = writer.finish();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "disco pieno");
  EXPECT_EQ(file.content, text.substr(0, 10)) << "only the piece before the failure is written";
  EXPECT_EQ(file.writes, 2) << "nothing is tried after the failed write";
  EXPECT_TRUE(writer.buffer().empty());
  EXPECT_EQ(writer.finish().message(), "disco pieno");
}

TEST(WriteBehind, DestroyingTheWriterWritesWhatIsQueued) {
  RecordingFile file;
  const std::string text = sample(333);
  {
    WriteBehind writer(file, 50, 4);
    feed(writer, text, 50);
  }
  EXPECT_EQ(file.content, text);
}

}  // namespace
}  // namespace darvia
