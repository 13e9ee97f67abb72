// Who serves RustDesk's query pipe: only the installed rustdesk.exe under the service's account
// counts, and the wait for it looks every second until its limit.
#include "rustdesk/query_pipe.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/rustdesk/rd_test_env.h"

namespace darvia {
namespace {

using std::chrono::seconds;

const std::string kPipeExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
const std::string kSystem = "S-1-5-18";

PipeServerFacts served(std::string image, std::string user, std::string serviceUser = kSystem,
                       unsigned long pid = 4242, bool serviceChild = false) {
  return {true, pid, std::move(image), std::move(user), std::move(serviceUser), serviceChild};
}
// The installed program started by the service's own process, its token refused to us.
PipeServerFacts childOfService(std::string image, std::string serviceUser = kSystem) {
  return served(std::move(image), "", std::move(serviceUser), 4242, true);
}

TEST(JudgePipe, OnlyTheInstalledProgramUnderTheServiceAccount) {
  struct Case {
    const char* name;
    PipeServerFacts facts;
    PipeState want;
  } cases[] = {
      {"RustDesk's own server", served(kPipeExe, kSystem), PipeState::ready},
      // RustDesk's installer writes the path with other capitals.
      {"letter case of the path", served("C:\\PROGRAM FILES\\RustDesk\\RustDesk.exe", kSystem),
       PipeState::ready},
      {"no pipe", {}, PipeState::absent},
      {"pipe busy, server unknown", {true, 0, "", "", ""}, PipeState::absent},
      {"another program", served("C:\\Users\\anna\\AppData\\Local\\Temp\\rustdesk.exe", kSystem),
       PipeState::foreign},
      {"a longer path that begins alike", served(kPipeExe + ".old", kSystem), PipeState::foreign},
      {"a shorter path the installed one begins with",
       served("C:\\Program Files\\RustDesk\\rustdesk", kSystem), PipeState::foreign},
      // The installed program started by a standard user: its token is not the service's.
      {"the installed program as a user", served(kPipeExe, "S-1-5-21-1-2-3-1001"), PipeState::foreign},
      {"program unreadable", served("", kSystem), PipeState::foreign},
      {"user unreadable", served(kPipeExe, ""), PipeState::foreign},
      {"no service process to compare with", served(kPipeExe, kSystem, ""), PipeState::foreign},
      // Two accounts unread are not one account.
      {"neither account readable", served(kPipeExe, "", ""), PipeState::foreign},
      {"account unreadable, started by the service", childOfService(kPipeExe), PipeState::ready},
      {"account unreadable, another program started by the service", childOfService(kPipeExe + ".old"),
       PipeState::foreign},
      {"neither account readable, started by the service", childOfService(kPipeExe, ""), PipeState::foreign},
      {"a child of the service whose program is unreadable", childOfService(""), PipeState::foreign},
      // A readable account decides: being the service's child does not make a user's program RustDesk's.
      {"a user's program started by the service",
       served(kPipeExe, "S-1-5-21-1-2-3-1001", kSystem, 4242, true), PipeState::foreign},
  };
  for (const Case& c : cases) EXPECT_EQ(judgePipe(c.facts, kPipeExe), c.want) << c.name;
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
  RustDeskPipe env{probe, clock, log, kPipeExe};
};

TEST(WaitForRustDeskPipe, ReadyOnceRustDeskServesIt) {
  PipeWorld w;
  w.probe.looks = {{}, {}, served(kPipeExe, kSystem)};
  EXPECT_EQ(w.env.waitForPipe(seconds(60)), PipeState::ready);
  EXPECT_EQ(w.probe.count, 3);
  EXPECT_EQ(w.elapsed(), seconds(2));
}

// Another program serving the pipe ends the wait at once: RustDesk's server coming later would
// not make the next connection RustDesk's. It is logged once per process.
TEST(WaitForRustDeskPipe, ForeignServerEndsTheWaitAndIsLoggedOnce) {
  PipeWorld w;
  w.probe.looks = {{}, served("C:\\Temp\\x.exe", "S-1-5-21-1-2-3-1001", kSystem, 77)};
  EXPECT_EQ(w.env.waitForPipe(seconds(10)), PipeState::foreign);
  EXPECT_EQ(w.elapsed(), seconds(1));
  EXPECT_EQ(w.env.pipeNow(), PipeState::foreign);
  EXPECT_EQ(w.lines(),
            std::vector<std::string>{
                "la pipe di RustDesk è servita da un altro programma: \"C:\\\\Temp\\\\x.exe\" (processo "
                "77, utente \"S-1-5-21-1-2-3-1001\"; servizio \"S-1-5-18\")"});
}

TEST(WaitForRustDeskPipe, TheSquatterFirstRustDeskAfterIsStillTheSquatter) {
  PipeWorld w;
  w.probe.looks = {served("C:\\Temp\\x.exe", kSystem), {}, served(kPipeExe, kSystem)};
  EXPECT_EQ(w.env.waitForPipe(seconds(60)), PipeState::foreign);
  EXPECT_EQ(w.probe.count, 1);
}

// The installed program started by the service, whose account we can't read: said plainly, once.
TEST(WaitForRustDeskPipe, AnUnreadableAccountIsSaid) {
  PipeWorld w;
  w.probe.looks = {childOfService(kPipeExe)};
  EXPECT_EQ(w.env.waitForPipe(seconds(60)), PipeState::ready);
  EXPECT_EQ(w.env.pipeNow(), PipeState::ready);
  EXPECT_EQ(w.lines(),
            std::vector<std::string>{
                "la pipe di RustDesk è servita da \"C:\\\\Program Files\\\\RustDesk\\\\rustdesk.exe\" "
                "(processo 4242), avviato dal servizio RustDesk: il suo account non si legge, conta il "
                "programma installato avviato dal servizio"});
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
