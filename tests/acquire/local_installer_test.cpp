/*
 * Checks how version texts become comparable keys and how the newest installer beside the program
 * is chosen by its file name. The later tests fill a fake folder, C:\Stick, and ask localInstaller
 * for a path; an empty string means that none was found. The choice rests on the ordering that the
 * VersionKey and LessVersion tables pin down first.
 */
#include "acquire/local_installer.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::FakeSystem;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Each piece between dots gives one number, so "1.4." has three. An empty piece or one with
// anything but digits, a sign included, counts as 0, and a number too large for 64 bits stops at
// kMax instead of wrapping. Leading zeros do not count towards that limit.
TEST(VersionKey, PiecesAsNumbers) {
  const struct {
    const char* text;
    std::vector<std::int64_t> key;
  } cases[] = {
      {"1.4.2", {1, 4, 2}},
      {"1", {1}},
      {"007.010", {7, 10}},
      {"1..4", {1, 0, 4}},
      {"1.4.", {1, 4, 0}},
      {".", {0, 0}},
      {"", {0}},
      {"1.x.3", {1, 0, 3}},
      {"1.-2.+3", {1, 0, 0}},
      {"9223372036854775807", {kMax}},
      {"9223372036854775808", {kMax}},
      {"1.99999999999999999999", {1, kMax}},
      {"00000000000000000000000000001", {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(versionKey(c.text), c.key) << c.text;
}

// Keys are compared piece by piece, and when one is the start of the other the shorter is less:
// {1, 4} comes before {1, 4, 0}. "1.4" and "01.4" give the same key, so neither is less than the
// other.
TEST(LessVersion, NumericOrderThenLength) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"1.3.9", "1.4.0", true},
      {"1.9.9", "1.10.0", true},
      {"1.10.0", "1.9.9", false},
      {"1.4", "1.4.0", true},
      {"1.4.0", "1.4", false},
      {"1.4.2", "1.4.2", false},
      {"1.4", "01.4", false},
      {"01.4", "1.4", false},
      {"1.4.99999999999999999999", "1.4.3", false},
      {"1.4.3", "1.4.99999999999999999999", true},
      {"2", "1.99", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lessVersion(c.a, c.b), c.less) << c.a << " < " << c.b;
}

class LocalInstaller : public ::testing::Test {
 protected:
  void add(const std::string& name) { sys.files["C:\\Stick\\" + name] = "MZ"; }
  void addDir(const std::string& name) { sys.dirs.insert("C:\\Stick\\" + name); }

  FakeSystem sys;  // the program runs as C:\Stick\DarviaAssistenza.exe
};

TEST_F(LocalInstaller, NewestVersionWins) {
  const struct {
    std::vector<std::string> names;
    const char* chosen;
  } cases[] = {
      {{"rustdesk-1.3.9-x86_64.msi", "rustdesk-1.4.0-x86_64.msi"}, "rustdesk-1.4.0-x86_64.msi"},
      {{"rustdesk-1.9.9-x86_64.msi", "rustdesk-1.10.0-x86_64.msi"}, "rustdesk-1.10.0-x86_64.msi"},
      {{"rustdesk-1.4-x86_64.msi", "rustdesk-1.4.0-x86_64.msi"}, "rustdesk-1.4.0-x86_64.msi"},
      {{"rustdesk-1.4.0-x86_64.msi", "rustdesk-1.99999999999999999999-x86_64.msi"},
       "rustdesk-1.99999999999999999999-x86_64.msi"},
      // Equal keys keep the byte-wise listing order, whatever order the folder gives.
      {{"rustdesk-1.4-x86_64.msi", "rustdesk-01.4-x86_64.msi"}, "rustdesk-01.4-x86_64.msi"},
      {{"rustdesk-1.4-x86_64.msi", "rustdesk-1.04-x86_64.msi", "rustdesk-01.4-x86_64.msi"},
       "rustdesk-01.4-x86_64.msi"},
  };
  for (const auto& c : cases) {
    // Without this an earlier case's file could win: 1.10.0 from the second would beat 1.4.0 in
    // the third.
    sys.files.clear();
    sys.files["C:\\Stick\\DarviaAssistenza.exe"] = "MZ";
    for (const auto& n : c.names) add(n);
    // In the last case all three keys are {1, 4}; 01.4 is listed first because '0' sorts before
    // '1', and a later equal must not displace it.
    EXPECT_EQ(localInstaller(sys), std::string("C:\\Stick\\") + c.chosen) << c.chosen;
  }
}

TEST_F(LocalInstaller, NamesOutsideThePatternAreIgnored) {
  for (const char* name :
       {"RustDesk-1.4.0-x86_64.msi", "rustdesk-1.4.0-x86_64.MSI", "rustdesk-1.4.0-x86_64.msi.txt",
        "rustdesk-1.4.0.exe", "rustdesk-1.4.0-aarch64.exe", "rustdesk-v1.4.0-x86_64.msi",
        "rustdesk-1.4.0-beta-x86_64.msi", "rustdesk-1..4-x86_64.msi", "rustdesk-1.4.-x86_64.msi",
        "rustdesk-\xd9\xa1.4-x86_64.msi", " rustdesk-1.4.0-x86_64.msi", "rustdesk-1.4.0-x86_64.msi\n"}) {
    add(name);
  }
  EXPECT_EQ(localInstaller(sys), "");
  // Version 1.0 is older than the refused names' 1.4.0, so it can win only if they take no part.
  add("rustdesk-1.0-x86_64.msi");
  EXPECT_EQ(localInstaller(sys), "C:\\Stick\\rustdesk-1.0-x86_64.msi");
}

// A name longer than a file name can be (255 bytes) is passed over before any matching, however
// new its version; one of exactly 255 bytes still counts.
TEST_F(LocalInstaller, OverlongNamesAreIgnored) {
  // Head and tail take 23 bytes, so a length of 255 puts 232 threes between them; a length under
  // 23 would wrap around.
  const auto named = [](std::size_t length) {
    const std::string head = "rustdesk-1.0", tail = "-x86_64.msi";
    return head + std::string(length - head.size() - tail.size(), '3') + tail;
  };
  add("rustdesk-1.2-x86_64.msi");
  add(named(256));
  // The threes make the second piece kMax, which would beat 1.2 if the name were not refused for
  // its length.
  EXPECT_EQ(localInstaller(sys), "C:\\Stick\\rustdesk-1.2-x86_64.msi");
  add(named(255));
  EXPECT_EQ(localInstaller(sys), "C:\\Stick\\" + named(255));
}

TEST_F(LocalInstaller, FoldersNeverCount) {
  addDir("rustdesk-9.9.9-x86_64.msi");
  add("rustdesk-1.2.3-x86_64.msi");
  EXPECT_EQ(localInstaller(sys), "C:\\Stick\\rustdesk-1.2.3-x86_64.msi");
  // Only the files go; the folder named like version 9.9.9 stays and must still not be chosen.
  sys.files.clear();
  EXPECT_EQ(localInstaller(sys), "");
}

TEST_F(LocalInstaller, NothingWhenTheFolderOrTheProgramIsUnknown) {
  add("rustdesk-1.4.0-x86_64.msi");
  // The folder does hold a valid installer, so the empty answer comes from the failed listing,
  // which is treated like finding nothing.
  sys.failList = true;
  EXPECT_EQ(localInstaller(sys), "");
  sys.failList = false;
  sys.exe = "";
  EXPECT_EQ(localInstaller(sys), "");
  sys.exe = "D:\\Altro\\DarviaAssistenza.exe";  // lists a folder without installers
  sys.dirs.insert("D:\\Altro");
  EXPECT_EQ(localInstaller(sys), "");
}

}  // namespace
}  // namespace darvia
