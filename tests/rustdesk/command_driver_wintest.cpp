#include "rustdesk/command_driver.h"

#include <gtest/gtest.h>

#include "core/base64.h"
#include "core/virtual_clock.h"
#include "rustdesk/machine_places.h"
#include "rustdesk/service_config.h"
#include "tests/rustdesk/rdsim_win.h"

namespace darvia {
namespace {

using std::chrono::seconds;
using namespace rdtest;

// RustDesk's export of a server configuration, as the simulator reads it.
std::string exportFor(const std::string& host, const std::string& key, const std::string& api) {
  // The values are inserted without JSON escaping, so they must not contain quotes or backslashes.
  // The relay is sent empty on purpose; a test below relies on that.
  const std::string json =
      "{\"host\":\"" + host + "\",\"relay\":\"\",\"api\":\"" + api + "\",\"key\":\"" + key + "\"}";
  // Padding has to go before the text is reversed: afterwards it would stand in front, and a
  // padded export is not accepted.
  std::string b64 = base64Encode(std::string_view(json));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return std::string(b64.rbegin(), b64.rend());
}

class CommandDriverOnSimulator : public ::testing::Test {
 protected:
  void SetUp() override { forgetSimState(); }
  void TearDown() override {
    forgetSimState();
    forgetInstallLocation();
  }
  // Pauses run on a virtual clock; the processes are real. The copy is where RustDesk's uninstall
  // key says it is installed (else it refuses every setting).
  RustDeskCommands envFor(const std::string& behaviour, Clock& clock, bool installed = true) {
    const std::string exe = simCopy(behaviour);
    if (installed) recordInstallLocation(exe);
    return RustDeskCommands{realProcessRunner(), clock, log.log, exe};
  }

  RealLog log;
  VirtualClock virtualClock;
  // Built from virtualClock, so it must stay declared after it; it is then also destroyed first.
  VirtualClock::Actor me{virtualClock};
};

// No service here: --password has nobody to give the password to, and says so.
TEST_F(CommandDriverOnSimulator, PasswordNeedsTheServiceAndNeverReachesTheLogFile) {
  RustDeskCommands env = envFor("password_done_from = 2\n", virtualClock);
  const std::string pw = "Qm7xT2pLk9RaZ4vBn8Wc";
  EXPECT_EQ(env.runRD(seconds(60), pw, {"--password", pw}).output,
            "Failed to set the password, the service is not ready");
  const ProcessOutcome second = env.runRD(seconds(60), pw, {"--password", pw});
  EXPECT_EQ(second.output, "The system cannot find the file specified. (os error 2)");
  const std::string logged = log.text();
  EXPECT_EQ(logged.find(pw), std::string::npos) << logged;
  EXPECT_NE(logged.find("rustdesk --password ******** -> \"The system cannot find the file specified. (os "
                        "error 2)\" (err=<nil>)\r\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(readText(simConfigFolder() + "\\RustDesk.toml").find(pw), std::string::npos);
  EXPECT_EQ(readText(callerConfigFolder() + "\\RustDesk.toml").find(pw), std::string::npos);
}

// A RustDesk that does not count itself installed (its rustdesk.exe is not where its keys say)
// refuses every setting, and the driver takes none of them for done.
TEST_F(CommandDriverOnSimulator, RustDeskNotInstalledWhereItsKeysSayRefusesSettings) {
  RustDeskCommands env = envFor("", virtualClock, /*installed=*/false);
  const Error set = env.setOption("api-server", "https://api.test.example");
  ASSERT_TRUE(set);
  EXPECT_NE(log.text().find("Installation and administrative privileges required!"), std::string::npos)
      << log.text();
  const ProcessOutcome password = env.runRD(seconds(60), "", {"--password", "Qm7xT2pLk9RaZ4vBn8Wc"});
  EXPECT_EQ(password.output, "Installation and administrative privileges required!");
}

TEST_F(CommandDriverOnSimulator, OptionsAreSetAndVerified) {
  RustDeskCommands env = envFor("stuck_options = verification-method\n", virtualClock);
  EXPECT_FALSE(env.setOption("api-server", "https://api.test.example"));
  EXPECT_EQ(env.getOption("api-server"), "https://api.test.example");
  EXPECT_NE(log.text().find("opzione api-server = https://api.test.example verificata"), std::string::npos);
  EXPECT_EQ(env.getOption("no-such-option"), "");
  // The simulator can keep an option from sticking (the retries are proved on the virtual clock).
  EXPECT_FALSE(env.runRD(seconds(20), "", {"--option", "verification-method", "use-permanent-password"}).err);
  EXPECT_EQ(env.getOption("verification-method"), "");
}

// Without the service's pipe, RustDesk answers from the caller's own profile: an ID of its own
// (made on the spot), options and a server binding that never reach the service.
TEST_F(CommandDriverOnSimulator, WithoutTheServiceTheCallersOwnProfileAnswers) {
  AllLooksPass passing;
  EXPECT_EQ(envFor("id = 5550123456\n", virtualClock).waitForID(seconds(30), passing), "987650001");
  EXPECT_EQ(envFor("id_needs_service = 1\n", virtualClock).waitForID(seconds(1), passing),
            "");  // no service here
  RustDeskCommands env = envFor("", virtualClock);
  const std::string key = "nL1bDxr7lM4bYv6k3Qh0aJt5o8s2Wc9ePfRgUyVzXiA=";
  const ProcessOutcome got =
      env.runRD(seconds(60), "", {"--config", exportFor("rd.test.example", key, "https://api.test.example")});
  EXPECT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(env.getOption("key"), key);
  const std::string caller = readText(callerConfigFolder() + "\\RustDesk2.toml");
  auto options = tomlStrings(caller, "options");
  ASSERT_TRUE(options.ok()) << caller;
  EXPECT_EQ(options.value["custom-rendezvous-server"], "rd.test.example");
  EXPECT_EQ(options.value.count("relay-server"), 0u) << "an empty value removes the option";
  EXPECT_NE(caller.find("key = '" + key + "'"), std::string::npos) << "RustDesk writes single quotes";
  const auto service =
      readServiceConfig(realSystem(), systemWindowsFolder(), kRustDeskOptionsFile, "options");
  EXPECT_TRUE(!service.ok() || service.value.count("key") == 0);
}

TEST_F(CommandDriverOnSimulator, HangingRustDeskIsKilledWithItsChildAtTheLimit) {
  RustDeskCommands env = envFor("hang = get-id\n", systemClock());
  const ProcessOutcome got = env.runRD(seconds(2), "", {"--get-id"});
  EXPECT_EQ(got.err.message(), "RustDesk non ha risposto entro 2s");
  const std::vector<DWORD> pids = pidsIn(readText(simConfigFolder() + "\\rdsim-hang-pids.txt"));
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(processGone(pids[0]));
  EXPECT_TRUE(processGone(pids[1]));
  EXPECT_NE(log.text().find("rustdesk --get-id -> \"child "), std::string::npos);
}

TEST_F(CommandDriverOnSimulator, JunkOutputAndBadStatusEndCleanly) {
  RustDeskCommands env = envFor("junk_bytes.get-id = 1500000\nexit_code.get-id = 5\n", virtualClock);
  const ProcessOutcome got = env.runRD(seconds(15), "", {"--get-id"});
  EXPECT_EQ(got.err.message(), "il processo è uscito con codice 5");
  EXPECT_GT(got.output.size(), 1000000u);
  EXPECT_LE(got.output.size(), std::size_t{1} << 20);
  AllLooksPass passing;
  EXPECT_EQ(env.waitForID(seconds(1), passing), "");       // an ID buried in junk is no ID
  EXPECT_NE(log.text().find("\\x83"), std::string::npos);  // logged escaped
}

}  // namespace
}  // namespace darvia
