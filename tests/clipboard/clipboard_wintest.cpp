#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sstream>

#include "clipboard/clipboard_win.h"
#include "core/clock.h"
#include "tests/support/message_window_win.h"
#include "tests/support/peer_process_win.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;
using testing::MessageWindow;
using testing::PeerProcess;

// Limit for the waits on the peer and on the window's queue, a hundred times the 200 ms clearing
// delay.
constexpr DWORD kLimitMs = 20000;

// The clipboard as another program reads it: format name (or number) → data in hex.
std::map<std::string, std::string> readByAnotherProgram() {
  std::map<std::string, std::string> formats;
  std::istringstream lines(PeerProcess::run(L"clipboard_peer.exe", {L"read"}));
  std::string name, size, hex;
  while (lines >> name) {
    if (name == "empty") break;
    lines >> size;
    std::getline(lines, hex);
    // getline keeps the blank after the size, so " 00000000" becomes "00000000". A format without
    // data leaves nothing but blanks or an empty string; cutting at its full length gives "",
    // where substr(1) on an empty string would throw.
    formats[name] = hex.substr(hex.find_first_not_of(' ') == std::string::npos ? hex.size() : 1);
  }
  return formats;
}

// UTF-16LE with the terminating NUL, in hex.
std::string unicodeHex(std::u16string_view text) {
  std::string hex;
  char buf[5];
  for (char16_t u : text) {
    // Low byte first, as in memory: è (U+00E8) gives "e800". The buffer holds four digits and the
    // NUL.
    std::snprintf(buf, sizeof(buf), "%02x%02x", u & 0xFF, u >> 8);
    hex += buf;
  }
  return hex + "0000";
}

void copyByAnotherProgram(const char* text) {
  // Widened char by char, so only ASCII text arrives intact.
  const std::wstring arg(text, text + std::strlen(text));
  ASSERT_EQ(PeerProcess::run(L"clipboard_peer.exe", {L"copy", arg}), "copied\n");
}

// The test thread is the UI thread; the clearing waits a short real time instead of 60 seconds.
class ClipboardWin : public ::testing::Test {
 protected:
  // Declared before the clipboard, which is built on it, and so destroyed after it.
  MessageWindow window;
  std::unique_ptr<Clipboard> clipboard = windowsClipboard(window, systemClock(), 200ms);
};

TEST_F(ClipboardWin, AnotherProgramReadsTheTextAndTheThreeMarkers) {
  ASSERT_TRUE(clipboard->setClipboard("ID 123456789 · è"));
  const auto formats = readByAnotherProgram();
  ASSERT_TRUE(formats.count("13")) << "no CF_UNICODETEXT";
  EXPECT_EQ(formats.at("13"), unicodeHex(u"ID 123456789 · è"));
  // The history and cloud formats say no by their value, a four-byte zero, so their presence alone
  // would not be enough.
  for (const char* name : {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory",
                           "CanUploadToCloudClipboard"}) {
    ASSERT_TRUE(formats.count(name)) << name;
    EXPECT_EQ(formats.at(name), "00000000") << name;
  }
}

TEST_F(ClipboardWin, ClearedAfterTheDelayAndThePageIsTold) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  ASSERT_EQ(window.pump(1, kLimitMs), 1);
  EXPECT_EQ(window.evals, std::vector<std::string>{"D.clipCleared()"});
  EXPECT_TRUE(readByAnotherProgram().empty());
}

TEST_F(ClipboardWin, AnotherProgramsCopyIsLeftAlone) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  copyByAnotherProgram("altro");
  // The check still runs and counts as one piece of work; it just finds a newer copy and leaves
  // it.
  ASSERT_EQ(window.pump(1, kLimitMs), 1);
  EXPECT_TRUE(window.evals.empty());
  EXPECT_EQ(readByAnotherProgram()["13"], unicodeHex(u"altro"));
}

TEST_F(ClipboardWin, TwoCopiesAreClearedOnce) {
  ASSERT_TRUE(clipboard->setClipboard("primo"));
  ASSERT_TRUE(clipboard->setClipboard("secondo"));
  ASSERT_EQ(window.pump(2, kLimitMs), 2);
  EXPECT_EQ(window.evals, std::vector<std::string>{"D.clipCleared()"});
  EXPECT_TRUE(readByAnotherProgram().empty());
}

TEST_F(ClipboardWin, ClipboardHeldByAnotherProgramIsNotWrittenAndStartsNoClearing) {
  copyByAnotherProgram("altro");
  auto holder = PeerProcess::start(L"clipboard_peer.exe", {L"hold"});
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->waitForOutput("held", kLimitMs));
  EXPECT_FALSE(clipboard->setClipboard("123456789"));
  holder->closeInput();
  EXPECT_EQ(holder->finish(kLimitMs), 0);
  EXPECT_EQ(readByAnotherProgram()["13"], unicodeHex(u"altro"));
  EXPECT_EQ(window.pump(1, 1000), 0);  // well past the clearing delay
}

TEST_F(ClipboardWin, ClipboardHeldAtClearingTimeKeepsTheText) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  auto holder = PeerProcess::start(L"clipboard_peer.exe", {L"hold"});
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->waitForOutput("held", kLimitMs));
  // The clearing runs on this thread while it pumps, so the hold is in place first even if
  // starting the peer took longer than 200 ms.
  ASSERT_EQ(window.pump(1, kLimitMs), 1);
  holder->closeInput();
  EXPECT_EQ(holder->finish(kLimitMs), 0);
  EXPECT_TRUE(window.evals.empty());
  EXPECT_EQ(readByAnotherProgram()["13"], unicodeHex(u"123456789"));
}

}  // namespace
}  // namespace darvia
