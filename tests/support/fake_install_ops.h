#pragma once
// A scripted machine for installation runs: what the installer does and when, how RustDesk's
// service and command line answer, and a record of every operation the run asked for, with the
// virtual time it was asked at. Defaults describe a machine without RustDesk on which everything
// goes well; tests change the fields that make their case.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pipeline/install_ops.h"

namespace darvia::testing {

class FakeInstallOps : public InstallOps {
 public:
  explicit FakeInstallOps(Clock& clock);

  // --- the machine
  std::string rdExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
  bool exePresent = false;      // RustDesk's executable exists from the start
  bool servicePresent = false;  // its service exists from the start
  void alreadyInstalled() { exePresent = servicePresent = true; }
  // Removes RustDesk (safe while a run goes on).
  void uninstall();
  std::string host = "PC-UFFICIO";
  std::string id = "123456789";
  std::map<std::string, std::string> options;  // the service's options, as its own file holds them
  // What "--config" puts into the options (on success).
  std::map<std::string, std::string> configImports;

  Error foldersError;  // programFolders() fails with this: the program's folders can't be made

  // --- finding and checking the installer
  std::string local = "E:\\rustdesk-1.4.0-x86_64.msi";  // localInstaller(); empty: none
  Error localCopyError;                                 // localInstaller() fails with this
  Result<std::string> download{Error::msg("nessuna connessione")};
  std::vector<std::string> progress;  // details reported while downloading
  bool holdFails = false;
  SignatureCheck signature{"Purslane Ltd", false, {}};
  // Other files' signatures (the installed program and library), by path; else `signature`.
  std::map<std::string, SignatureCheck> signatures;
  std::set<std::string> otherFiles;  // files besides RustDesk's executable, there from the start
  // What RustDesk's release says of the installer's SHA-256 (asked only when it can decide).
  DigestCheck digest{DigestCheck::State::matches};

  // --- the installer process, msiexec (times counted from its start)
  Error systemFolderError;  // systemProgram() fails with this
  Error startError;
  std::optional<Clock::Duration> exeAfter = std::chrono::seconds(30);      // none: never
  std::optional<Clock::Duration> serviceAfter = std::chrono::seconds(35);  // none: never
  Clock::Duration installerRuns = std::chrono::seconds(40);                // until it exits by itself
  Error installerExit;                                                     // its result then
  // What it leaves running in its job once it has ended, until the job is ended: nothing, as
  // Windows Installer's service runs the package outside msiexec's job.
  std::vector<std::string> installerLeaves;
  Error desktopShellError;  // startAsDesktopUser fails with this

  // --- the service
  bool installServiceCreates = true;  // "--install-service" creates the service ...
  Clock::Duration serviceCreatedAfter = std::chrono::seconds(5);  // ... this long after it ran
  ProcessOutcome installServiceOutcome;
  Error createError;  // createService() fails with this (and creates nothing)
  // The service's command line; empty: RustDesk's own ("<rdExe>" --service).
  std::string serviceCommandText;
  // A service of RustDesk's name running another command (as the temporary "--import-config" one
  // of RustDesk's .exe installer): there from this long after the installer started, for
  // temporaryServiceFor.
  std::optional<Clock::Duration> temporaryServiceAfter;
  Clock::Duration temporaryServiceFor = std::chrono::seconds(4);
  // The service present from the start goes away this long after this fake was made (it was the
  // installer's temporary one).
  std::optional<Clock::Duration> serviceGoneAfter;
  std::set<int> noPipeOnCall;   // waitForPipe calls (from 1) that time out
  bool pipeSquatted = false;    // another program serves RustDesk's pipe throughout
  std::set<int> foreignOnLook;  // pipeNow calls (from 1) that reach another program's instance
  int looks() const;            // pipeNow calls so far
  // RustDesk's commands given after a look (or wait) found another program serving the pipe.
  int commandsAfterForeign() const;
  // "--password" prints "Done!" but the service's RustDesk.toml keeps the storage it had.
  bool passwordNotStored = false;
  std::string passwordStorage;     // the service's RustDesk.toml: the storage of the password it holds
  bool optionsUnreadable = false;  // serviceOptions() fails
  // The ID server's acceptance as the service's RustDesk.toml records it, counted from the run's
  // first look at it: recorded this long after (none: never), and taken back again this long after.
  std::optional<Clock::Duration> registeredAfter = Clock::Duration::zero();
  std::optional<Clock::Duration> registrationClearedAfter;
  // An acceptance recorded by an earlier run: it reads as one until a restart forgets it.
  bool staleAcceptance = false;
  Error ensureError;
  std::map<int, Error> restartErrors;              // by restart number, from 1
  Error importRestartError;                        // what restartServiceForgettingImport returns
  Error stopError;                                 // what stopAndDisableService returns
  std::map<int, std::function<void()>> atRestart;  // runs during restart n (under the fake's lock)
  std::set<int> noIdOnCall;                        // waitForID calls (from 1) that get no ID
  std::map<int, std::string> idOnCall;             // waitForID calls (from 1) that get another ID
  // waitForID calls (from 1): what their "--get-id" reads print, 2 s apart, before the last one
  // (which prints the call's ID; with noIdOnCall, nothing, and lasts the wait's limit).
  std::map<int, std::vector<std::string>> readsOnCall;
  // "--get-id" reads (from 1, in the run) that another program answered: the looks right after
  // them reach its instance.
  std::set<int> foreignAtRead;

  // --- RustDesk's commands
  ProcessOutcome configOutcome;
  int doneOnAttempt = 1;             // "--password" prints "Done!" from this attempt on; 0: never
  Error passwordRunError;            // the process error of every "--password" run
  std::set<std::string> unsettable;  // setOption fails for these options
  // The calling administrator's own option map, which every "--option NAME VALUE" also writes.
  std::map<std::string, std::string> callerOptions;
  // The first n "--option NAME VALUE" get no answer from the service within RustDesk's second: they
  // send the caller's own map with the one change, as RustDesk does.
  int lateOptionReplies = 0;
  Result<std::string> password{std::string("Kp7mQx2RtZ9wHc4NbVe3")};
  // When not empty: what genPassword draws, one after the other (then `password` again).
  std::vector<std::string> passwordDraws;
  // What every "--option NAME VALUE" and "--password" prints instead (RustDesk's refusals).
  std::string refusal;
  std::vector<std::string> sentPasswords;  // every password "--password" carried
  // What forgetOwnPassword finds to take out of the administrator's own RustDesk.toml.
  Result<std::string> ownPassword{std::string()};
  // RustDesk's executable as fileStamp tells it; changed by a test to show it replaced.
  std::string exeStamp = "12345:2027";

  // --- what happened
  struct Call {
    Clock::Duration at;  // virtual time since this fake was made
    std::string what;
  };
  std::vector<Call> calls() const;
  std::vector<std::string> callNames() const;
  // The first call whose text begins with prefix; none when there was none.
  std::optional<Call> find(const std::string& prefix) const;
  // The installer was held while `what` happened ("waiting for RustDesk": while the run looked
  // for RustDesk's executable after starting the installer).
  bool wasHeld(const std::string& what) const;
  int heldNow() const;

  // The desktop shell's start of a program as the user at the screen (InstallEnv's
  // startAsDesktopUser), recorded as "desktop start <program> <arguments> in <folder>".
  Error startAsDesktopUser(const std::string& program, const std::string& arguments,
                           const std::string& folder);

  // InstallOps
  Error programFolders() override;
  bool fileExists(const std::string& path) override;
  Result<std::string> localInstaller() override;
  Result<std::string> downloadInstaller(const std::function<void(const std::string&)>& reportPrep) override;
  Result<std::unique_ptr<HeldFile>> holdFile(const std::string& path) override;
  SignatureCheck verifySignature(const std::string& path) override;
  DigestCheck releaseDigest(const std::string& path) override;
  Result<std::string> systemProgram(const std::string& name) override {
    if (systemFolderError) return systemFolderError;
    return "C:\\Windows\\System32\\" + name;
  }
  Result<std::unique_ptr<RunningProcess>> startProcess(const std::string& exe,
                                                       const std::vector<std::string>& args,
                                                       Clock::Duration limit) override;
  bool serviceExists() override;
  std::optional<std::string> serviceCommand() override;
  Error createService() override;
  Error ensureServiceRunning() override;
  Error restartService() override;
  Error restartServiceForgettingAcceptance() override;
  Error restartServiceForgettingImport() override;  // not counted among the restarts
  Error stopAndDisableService() override;           // records "stopService", then "disableService"
  PipeState waitForPipe(Clock::Duration limit) override;
  PipeState pipeNow() override;
  ProcessOutcome runRD(Clock::Duration limit, std::string_view secret,
                       const std::vector<std::string>& args) override;
  // Records "waitForID <limit>", then each read as "runRD 15s --get-id" between its looks.
  std::string waitForID(Clock::Duration limit, ReadLooks& looks) override;
  std::string getOption(std::string_view name) override;
  Error setOption(std::string_view name, std::string_view value) override;
  Result<TomlStrings> serviceOptions() override;
  Result<std::string> forgetOwnPassword() override;
  std::string fileStamp(const std::string& path) override;
  std::string serviceOptionsPath() override;
  Result<std::string> servicePasswordStorage() override;
  RegistrationCheck serverRegistration(std::string_view serverHost) override;
  Result<std::string> genPassword() override;
  std::string computerName() override;

 private:
  friend class FakeHeld;
  void record(std::string what);
  Error restart(bool forgetting);
  static bool present(const std::optional<Clock::TimePoint>& since, Clock::TimePoint now);
  bool temporaryNow(Clock::TimePoint now) const;  // under mu_

  Clock& clock_;
  const Clock::TimePoint t0_;
  mutable std::mutex mu_;
  std::vector<Call> calls_;
  std::set<std::string> heldDuring_;
  int held_ = 0;
  std::string heldPath_;  // the last file held
  std::optional<Clock::TimePoint> exeSince_, serviceSince_, temporarySince_;
  std::optional<Clock::TimePoint> firstRegistrationLook_;
  int idReads_ = 0, lookingAtRead_ = 0;  // the read whose looks after it go on now (0: none)
  int restarts_ = 0, idCalls_ = 0, passwordAttempts_ = 0, pipeCalls_ = 0, looks_ = 0;
  bool created_ = false;    // by createService
  bool forgotten_ = false;  // an earlier acceptance was removed
  bool foreignSeen_ = false;
  int afterForeign_ = 0;
  std::size_t draws_ = 0;
};

}  // namespace darvia::testing
