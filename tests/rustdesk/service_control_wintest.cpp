#include "rustdesk/service_control.h"

#include <gtest/gtest.h>

#include "core/win_handle.h"
#include "tests/rustdesk/rdsim_win.h"

namespace darvia {
namespace {

using std::chrono::seconds;
using namespace rdtest;

// What the service manager says of "RustDesk", asked directly.
struct Seen {
  DWORD startType = 0;
  DWORD state = 0;
  DWORD pid = 0;
};
// Every field stays 0 when the service cannot be opened, and a failed query leaves its own fields
// at 0. No real service state is 0, so a comparison with SERVICE_RUNNING or SERVICE_STOPPED then
// fails.
Seen look() {
  Seen seen;
  win::ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  win::ScHandle service(
      OpenServiceW(manager.get(), L"RustDesk", SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
  if (!service) return seen;
  SERVICE_STATUS_PROCESS st{};
  DWORD needed = 0;
  if (QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&st), sizeof st,
                           &needed)) {
    seen.state = st.dwCurrentState;
    seen.pid = st.dwProcessId;
  }
  // Windows writes the strings of the configuration into the same buffer, after the structure, so
  // one element would be too small. Using the structure as element type also keeps the buffer
  // aligned for it.
  std::vector<QUERY_SERVICE_CONFIGW> config(16);
  if (QueryServiceConfigW(service.get(), config.data(), static_cast<DWORD>(config.size() * sizeof config[0]),
                          &needed)) {
    seen.startType = config[0].dwStartType;
  }
  return seen;
}

// Stops the service without restartService, to set up the case of a service found stopped. It
// waits at most about 5 s (50 times 100 ms) and reports nothing, so the caller checks the state
// itself.
void stopDirectly() {
  win::ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  win::ScHandle service(OpenServiceW(manager.get(), L"RustDesk", SERVICE_STOP | SERVICE_QUERY_STATUS));
  SERVICE_STATUS st{};
  ControlService(service.get(), SERVICE_CONTROL_STOP, &st);
  for (int i = 0; i < 50 && look().state != SERVICE_STOPPED; ++i) Sleep(100);
}

class ServiceOnSimulator : public ::testing::Test {
 protected:
  // Uninstalling before as well as after clears what an interrupted run may have left on the
  // machine.
  void SetUp() override { uninstallSim(); }
  void TearDown() override { uninstallSim(); }

  // Installs the simulator through its installer; the service is created disabled and stopped.
  void install(const std::string& extra = "") {
    const std::string installer =
        simCopy("installer_waits = 1\ninstaller_start_type = disabled\n" + extra, true);
    const ProcessOutcome got = realProcessRunner().run(installer, {"--silent-install"}, seconds(60));
    ASSERT_FALSE(got.err) << got.err.message() << " " << got.output;
    ASSERT_TRUE(fileThere(installedExe()));
  }

  RealLog log;
  RustDeskService env{realServiceManager(), systemClock(), log.log, realSystem(),
                      "C:\\Program Files\\RustDesk\\rustdesk.exe"};
};

TEST_F(ServiceOnSimulator, MissingServiceIsTheWindowsError) {
  EXPECT_FALSE(env.serviceExists());
  EXPECT_EQ(windowsCodeOf(env.ensureServiceRunning()), 1060u);
  EXPECT_EQ(windowsCodeOf(env.restartService()), 1060u);
}

TEST_F(ServiceOnSimulator, DisabledServiceBecomesAutomaticAndRuns) {
  install();
  EXPECT_TRUE(env.serviceExists());
  EXPECT_EQ(look().startType, static_cast<DWORD>(SERVICE_DISABLED));
  const Error err = env.ensureServiceRunning();
  EXPECT_FALSE(err) << err.message();
  const Seen seen = look();
  EXPECT_EQ(seen.startType, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(seen.state, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(log.text().find("impossibile"), std::string::npos) << log.text();
  EXPECT_FALSE(env.ensureServiceRunning());  // running and automatic: nothing to do
}

TEST_F(ServiceOnSimulator, RestartRunsANewServiceProcess) {
  install();
  ASSERT_FALSE(env.ensureServiceRunning());
  const DWORD before = look().pid;
  const Error err = env.restartService();
  EXPECT_FALSE(err) << err.message();
  const Seen after = look();
  EXPECT_EQ(after.state, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_NE(after.pid, before);
  EXPECT_TRUE(processGone(before));

  stopDirectly();
  ASSERT_EQ(look().state, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(env.restartService());  // found stopped: just started
  EXPECT_EQ(look().state, static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(ServiceOnSimulator, SimulatedServiceCanIgnoreTheStop) {
  install("service_ignores_stop = 1\n");
  ASSERT_FALSE(env.ensureServiceRunning());
  win::ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  win::ScHandle service(OpenServiceW(manager.get(), L"RustDesk", SERVICE_STOP));
  SERVICE_STATUS st{};
  EXPECT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &st));
  Sleep(1000);
  EXPECT_EQ(look().state, static_cast<DWORD>(SERVICE_RUNNING));
}

}  // namespace
}  // namespace darvia
