#include "core/log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/folder_notes.h"
#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::FakeSystem;

const char* kPath = "C:\\ProgramData\\Darvia\\installazione-assistenza.log";

TEST(Log, HeaderAndLinesInTheFixedFormat) {
  FakeSystem sys;
  // A variable the user set does not move the log: only the system's known folder counts.
  sys.envVars["ProgramData"] = "C:\\Users\\Utente\\Finto";
  Log log(sys);
  log.open();
  EXPECT_EQ(log.path(), kPath);
  EXPECT_TRUE(sys.dirs.count("C:\\ProgramData\\Darvia"));
  // %q turns the newline into a visible \n and keeps the entry on one line, while %s below lets
  // the raw newline through and splits it.
  log.logf("riga %q", "a\nb");
  log.logf("");
  log.logf("spezzata %s", "a\nb");
  EXPECT_EQ(sys.content(kPath),
            "2024-03-07 09:05:41  ======== Darvia Assistenza 1.4 - avvio su PC-TEST ========\r\n"
            "2024-03-07 09:05:41  riga \"a\\nb\"\r\n"
            "2024-03-07 09:05:41  \r\n"
            "2024-03-07 09:05:41  spezzata a\nb\r\n");
}

TEST(Log, TwoStartsAppendToTheSameFile) {
  FakeSystem sys;
  sys.host = "";
  for (int i = 0; i < 2; ++i) {
    Log log(sys);
    log.open();
    log.logf("chiusura");
    log.close();
    // If this were written, the content would no longer equal the same two lines twice.
    log.logf("dopo la chiusura");  // dropped
  }
  const std::string line =
      "2024-03-07 09:05:41  ======== Darvia Assistenza 1.4 - avvio su  ========\r\n"
      "2024-03-07 09:05:41  chiusura\r\n";
  EXPECT_EQ(sys.content(kPath), line + line);
}

// A folder moved aside while the log's own folder was made is told once the log is open, after the
// header; later ones as they happen; none after the end.
TEST(Log, NotesAboutTheFoldersComeOnceTheLogIsOpen) {
  FakeSystem sys;
  addFolderNote("C:\\ProgramData\\Darvia è un collegamento: spostata in Darvia.spostata-1");
  Log log(sys);
  log.open();
  addFolderNote("dopo");
  log.close();
  addFolderNote("dopo la chiusura");
  EXPECT_EQ(
      sys.content(kPath),
      "2024-03-07 09:05:41  ======== Darvia Assistenza 1.4 - avvio su PC-TEST ========\r\n"
      "2024-03-07 09:05:41  C:\\ProgramData\\Darvia è un collegamento: spostata in Darvia.spostata-1\r\n"
      "2024-03-07 09:05:41  dopo\r\n");
  // The note kept after the end goes to the next log.
  Log next(sys);
  next.open();
  EXPECT_NE(sys.content(kPath).find("dopo la chiusura"), std::string::npos);
}

TEST(Log, UnwritablePlaceDropsLinesSilently) {
  FakeSystem sys;
  sys.failAppend = true;
  Log log(sys);
  log.open();
  log.logf("persa %s", "x");
  // The path is known even though nothing could be appended to it.
  EXPECT_EQ(log.path(), kPath);
  EXPECT_TRUE(sys.content(log.path()).empty());
}

// Without the known folder there is no log at all, never one relative to the current folder.
TEST(Log, NoProgramDataFolderMeansNoLog) {
  FakeSystem sys;
  // The variable is set to a usable folder to prove that it is not taken as a fallback.
  sys.envVars["ProgramData"] = "C:\\ProgramData";
  sys.folders.erase(SystemFolder::ProgramData);
  Log log(sys);
  log.open();
  log.logf("persa");
  EXPECT_EQ(log.path(), "");
  EXPECT_TRUE(sys.files.empty());
  EXPECT_TRUE(sys.dirs.empty());
}

TEST(Log, ConcurrentWritersNeverInterleave) {
  FakeSystem sys;
  sys.folders[SystemFolder::ProgramData] = "C:\\P";
  Log log(sys);
  log.open();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) log.logf("writer %d line %d %s", t, i, std::string(50, char('a' + t)));
    });
  }
  for (auto& w : writers) w.join();
  const std::string all = sys.content("C:\\P\\Darvia\\installazione-assistenza.log");
  std::size_t lines = 0;
  for (std::size_t pos = 0; (pos = all.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
  // 4 writers times 200 lines, plus the header from open().
  EXPECT_EQ(lines, 801u);
  for (int t = 0; t < 4; ++t) {
    // The 50 equal letters between a space and the CRLF match only if no other writer's text
    // landed inside them, so a count of 200 per letter shows whole lines.
    const std::string tail = " " + std::string(50, char('a' + t)) + "\r\n";
    std::size_t count = 0;
    for (std::size_t pos = 0; (pos = all.find(tail, pos)) != std::string::npos; pos += tail.size()) ++count;
    EXPECT_EQ(count, 200u);
  }
}

}  // namespace
}  // namespace darvia
