// Who serves RustDesk's query pipe: only the installed rustdesk.exe under the service's account
// counts, and the wait for it looks every second until its limit.
#include "rustdesk/query_pipe.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/rustdesk/rd_test_env.h"

namespace darvia {
namespace {

using std::chrono::seconds;

const std::string kExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
const std::string kSystem = "S-1-5-18";

PipeServerFacts served(std::string image, std::string user, std::string serviceUser = kSystem,
                       unsigned long pid = 4242) {
  return {true, pid, std::move(image), std::move(user), std::move(serviceUser)};
}

TEST(JudgePipe, OnlyTheInstalledProgramUnderTheServiceAccount) {
  struct Case {
    const char* name;
    PipeServerFacts facts;
    PipeState want;
  } cases[] = {
      {"RustDesk's own server", served(kExe, kSystem), PipeState::ready},
      // RustDesk's installer writes the path with other capitals.
      {"letter case of the path", served("C:\\PROGRAM FILES\\RustDesk\\RustDesk.exe", kSystem),
       PipeState::ready},
      {"no pipe", {}, PipeState::absent},
      {"pipe busy, server unknown", {true, 0, "", "", ""}, PipeState::absent},
      {"another program", served("C:\\Users\\anna\\AppData\\Local\\Temp\\rustdesk.exe", kSystem),
       PipeState::foreign},
      {"a longer path that begins alike", served(kExe + ".old", kSystem), PipeState::foreign},
      // The installed program started by a standard user: its token is not the service's.
      {"the installed program as a user", served(kExe, "S-1-5-21-1-2-3-1001"), PipeState::foreign},
      {"program unreadable", served("", kSystem), PipeState::foreign},
      {"user unreadable", served(kExe, ""), PipeState::foreign},
      {"no service process to compare with", served(kExe, kSystem, ""), PipeState::foreign},
  };
  for (const Case& c : cases) EXPECT_EQ(judgePipe(c.facts, kExe), c.want) << c.name;
}

class ScriptedProbe final : public PipeProbe {
 public:
  std::deque<PipeServerFacts> looks;  // the last one repeats
  int count = 0;
  PipeServerFacts look() override {
    ++count;
    PipeServerFacts facts = looks.front();
    if (looks.size() > 1) looks.pop_front();
    return facts;
  }
};

struct PipeWorld : LoggedWorld {
  ScriptedProbe probe;
  RustDeskPipe env{probe, clock, log, kExe};
};

TEST(WaitForRustDeskPipe, ReadyOnceRustDeskServesIt) {
  PipeWorld w;
  w.probe.looks = {{}, {}, served(kExe, kSystem)};
  EXPECT_EQ(w.env.waitForPipe(seconds(60)), PipeState::ready);
  EXPECT_EQ(w.probe.count, 3);
  EXPECT_EQ(w.elapsed(), seconds(2));
}

// A squatter that got there first: waited out (RustDesk's server may still come), logged once.
TEST(WaitForRustDeskPipe, ForeignServerIsWaitedOutAndLoggedOnce) {
  PipeWorld w;
  w.probe.looks = {served("C:\\Temp\\x.exe", "S-1-5-21-1-2-3-1001", kSystem, 77)};
  EXPECT_EQ(w.env.waitForPipe(seconds(10)), PipeState::foreign);
  EXPECT_EQ(w.elapsed(), seconds(10));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>{
                "la pipe di RustDesk è servita da un altro programma: \"C:\\\\Temp\\\\x.exe\" (processo "
                "77, utente \"S-1-5-21-1-2-3-1001\"; servizio \"S-1-5-18\")"});
}

TEST(WaitForRustDeskPipe, TheSquatterGoneRustDeskTakesOver) {
  PipeWorld w;
  w.probe.looks = {served("C:\\Temp\\x.exe", kSystem), {}, served(kExe, kSystem)};
  EXPECT_EQ(w.env.waitForPipe(seconds(60)), PipeState::ready);
}

TEST(WaitForRustDeskPipe, NoPipeWithinTheLimit) {
  PipeWorld w;
  w.probe.looks = {{}};
  EXPECT_EQ(w.env.waitForPipe(seconds(5)), PipeState::absent);
  EXPECT_EQ(w.probe.count, 6);  // at once, then every second up to the limit
  EXPECT_TRUE(w.lines().empty());
}

}  // namespace
}  // namespace darvia
