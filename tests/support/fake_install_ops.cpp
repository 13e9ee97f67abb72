#include "tests/support/fake_install_ops.h"

#include <algorithm>
#include <functional>

#include "core/format.h"
#include "core/patterns.h"

namespace darvia::testing {

using namespace std::chrono_literals;

// Gives back one hold when destroyed. The count is raised by holdFile and not by the constructor,
// so an instance made elsewhere would upset it.
class FakeHeld final : public HeldFile {
 public:
  explicit FakeHeld(FakeInstallOps& ops) : ops_(ops) {}
  ~FakeHeld() override {
    std::lock_guard lock(ops_.mu_);
    --ops_.held_;
  }

 private:
  FakeInstallOps& ops_;
};

namespace {
// The installer: runs until `end` (or until its job is ended), then leaves `leaves` in its job.
class FakeProcess final : public RunningProcess {
 public:
  FakeProcess(Clock& clock, std::string exe, Clock::TimePoint end, Error result,
              std::vector<std::string> leaves, std::function<void(const std::string&)> record,
              std::unique_ptr<HeldFile> keep)
      : keep_(std::move(keep)),
        clock_(clock),
        exe_(std::move(exe)),
        end_(end),
        result_(std::move(result)),
        leaves_(std::move(leaves)),
        record_(std::move(record)) {}
  Error wait() override {
    clock_.waitUntil(end_, [this] {
      std::lock_guard lock(mu_);
      return killed_;
    });
    Error result;
    {
      std::lock_guard lock(mu_);
      result = killed_ ? Error::msg("terminato con il suo gruppo di processi") : result_;
    }
    record_("installer ended: " + format("%v", result));
    std::unique_ptr<HeldFile> kept;
    {
      std::lock_guard lock(mu_);
      kept = std::move(keep_);  // a package it was given is let go once it has ended
    }
    return result;
  }
  std::vector<std::string> jobPrograms() override {
    const auto now = clock_.now();
    std::lock_guard lock(mu_);
    return programsAt(now);
  }
  std::vector<std::string> endJob() override {
    const auto now = clock_.now();
    std::vector<std::string> programs;
    {
      std::lock_guard lock(mu_);
      programs = programsAt(now);
      killed_ = killed_ || now < end_;
      jobEnded_ = true;
    }
    clock_.notify();
    std::string names;
    for (const auto& p : programs) names += " " + p;
    record_("end installer job:" + names);
    return programs;
  }

 private:
  std::vector<std::string> programsAt(Clock::TimePoint now) const {
    if (jobEnded_) return {};
    if (now < end_ && !killed_) return {exe_};
    return leaves_;
  }

  std::unique_ptr<HeldFile> keep_;
  Clock& clock_;
  std::string exe_;
  Clock::TimePoint end_;
  Error result_;
  std::vector<std::string> leaves_;
  std::function<void(const std::string&)> record_;
  std::mutex mu_;
  bool killed_ = false;
  bool jobEnded_ = false;
};
}  // namespace

FakeInstallOps::FakeInstallOps(Clock& clock) : clock_(clock), t0_(clock.now()) {}

// Times are relative to the construction of the fake. The name is stored in heldDuring_ before it
// is moved into the call list, because it would be empty afterwards.
void FakeInstallOps::record(std::string what) {
  const auto at = clock_.now() - t0_;
  std::lock_guard lock(mu_);
  if (held_ > 0) heldDuring_.insert(what);
  calls_.push_back({at, std::move(what)});
}

// An unset moment means that the thing does not appear; a set one counts from that exact moment
// on.
bool FakeInstallOps::present(const std::optional<Clock::TimePoint>& since, Clock::TimePoint now) {
  return since && now >= *since;
}

std::vector<FakeInstallOps::Call> FakeInstallOps::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::string> FakeInstallOps::callNames() const {
  std::vector<std::string> out;
  for (const auto& c : calls()) out.push_back(c.what);
  return out;
}

// Gives the earliest call that begins with the prefix, so "start " finds the first process start
// whatever its arguments and limit.
std::optional<FakeInstallOps::Call> FakeInstallOps::find(const std::string& prefix) const {
  for (const auto& c : calls()) {
    if (c.what.rfind(prefix, 0) == 0) return c;
  }
  return std::nullopt;
}

bool FakeInstallOps::wasHeld(const std::string& what) const {
  std::lock_guard lock(mu_);
  return heldDuring_.count(what) > 0;
}

int FakeInstallOps::heldNow() const {
  std::lock_guard lock(mu_);
  return held_;
}

void FakeInstallOps::uninstall() {
  std::lock_guard lock(mu_);
  exePresent = servicePresent = created_ = false;
  exeSince_.reset();
  serviceSince_.reset();
}

Error FakeInstallOps::programFolders() { return foldersError; }

bool FakeInstallOps::fileExists(const std::string& path) {
  const auto now = clock_.now();  // the clock's lock is never taken under mu_
  std::lock_guard lock(mu_);
  if (exeSince_ && held_ > 0) heldDuring_.insert("waiting for RustDesk");
  if (otherFiles.count(path) > 0) return true;
  return path == rdExe && (exePresent || present(exeSince_, now));
}

Result<std::string> FakeInstallOps::localInstaller() {
  record("localInstaller");
  if (localCopyError) return localCopyError;
  return local;
}

Result<std::string> FakeInstallOps::downloadInstaller(
    const std::function<void(const std::string&)>& reportPrep) {
  record("downloadInstaller");
  for (const auto& detail : progress) reportPrep(detail);
  return download;
}

Result<std::unique_ptr<HeldFile>> FakeInstallOps::holdFile(const std::string& path) {
  record("hold " + path);
  if (holdFails) return Error::msg("file in uso da un altro processo");
  std::lock_guard lock(mu_);
  ++held_;
  heldPath_ = path;
  return std::unique_ptr<HeldFile>(std::make_unique<FakeHeld>(*this));
}

SignatureCheck FakeInstallOps::verifySignature(const std::string& path) {
  record("verify " + path);
  const auto other = signatures.find(path);
  return other != signatures.end() ? other->second : signature;
}

DigestCheck FakeInstallOps::releaseDigest(const std::string& path) {
  record("releaseDigest " + path);
  return digest;
}

Result<std::unique_ptr<RunningProcess>> FakeInstallOps::startProcess(const std::string& exe,
                                                                     const std::vector<std::string>& args,
                                                                     Clock::Duration limit) {
  std::string what = "start " + exe;
  for (const auto& a : args) what += " " + a;
  record(what + " " + formatDuration(limit));
  if (startError) return startError;
  const auto start = clock_.now();
  {
    std::lock_guard lock(mu_);
    if (exeAfter) exeSince_ = start + *exeAfter;
    if (serviceAfter) serviceSince_ = start + *serviceAfter;
    if (temporaryServiceAfter) temporarySince_ = start + *temporaryServiceAfter;
  }
  const bool killed = installerRuns > limit;
  Error result = killed ? Error::msg("terminato allo scadere del tempo") : installerExit;
  std::unique_ptr<HeldFile> keep;
  {
    std::lock_guard lock(mu_);
    if (held_ > 0 && std::find(args.begin(), args.end(), heldPath_) != args.end()) {
      ++held_;
      keep = std::make_unique<FakeHeld>(*this);
    }
  }
  return std::unique_ptr<RunningProcess>(std::make_unique<FakeProcess>(
      clock_, exe, start + std::min(installerRuns, limit), result,
      killed ? std::vector<std::string>{} : installerLeaves,
      [this](const std::string& what) { record(what); }, std::move(keep)));
}

Error FakeInstallOps::startAsDesktopUser(const std::string& program, const std::string& arguments,
                                         const std::string& folder) {
  record("desktop start " + program + " " + arguments + " in " + folder);
  return desktopShellError;
}

// The end is excluded: starting at 2 s and lasting 3 s, the temporary service exists at 2 s and no
// longer at 5 s.
bool FakeInstallOps::temporaryNow(Clock::TimePoint now) const {
  return temporarySince_ && now >= *temporarySince_ && now < *temporarySince_ + temporaryServiceFor;
}

// The temporary service counts as existing too; only serviceCommand tells it from the final one.
bool FakeInstallOps::serviceExists() {
  const auto now = clock_.now();
  std::lock_guard lock(mu_);
  return servicePresent || present(serviceSince_, now) || temporaryNow(now);
}

// The order decides: a service made by createService wins over everything, and the temporary one
// hides the installer's own while it lasts. serviceGoneAfter counts from the construction of the
// fake, not from the installer's start.
std::optional<std::string> FakeInstallOps::serviceCommand() {
  const auto now = clock_.now();
  std::lock_guard lock(mu_);
  if (created_) return "\"" + rdExe + "\" --service";
  if (temporaryNow(now)) return "\"" + rdExe + "\" --import-config \"C:\\Windows\\Temp\\RustDesk2.toml\"";
  if (serviceGoneAfter && now - t0_ >= *serviceGoneAfter) return std::nullopt;
  if (!(servicePresent || present(serviceSince_, now))) return std::nullopt;
  return serviceCommandText.empty() ? "\"" + rdExe + "\" --service" : serviceCommandText;
}

Error FakeInstallOps::createService() {
  record("createService");
  if (createError) return createError;
  std::lock_guard lock(mu_);
  servicePresent = created_ = true;
  return {};
}

PipeState FakeInstallOps::waitForPipe(Clock::Duration limit) {
  int n;
  {
    std::lock_guard lock(mu_);
    n = ++pipeCalls_;
  }
  record("waitForPipe " + formatDuration(limit));
  if (pipeSquatted) {
    std::lock_guard lock(mu_);
    foreignSeen_ = true;
    return PipeState::foreign;
  }
  if (noPipeOnCall.count(n)) {
    clock_.sleepFor(limit);
    return PipeState::absent;
  }
  return PipeState::ready;
}

PipeState FakeInstallOps::pipeNow() {
  record("look");
  std::lock_guard lock(mu_);
  const int n = ++looks_;
  if (!pipeSquatted && !foreignOnLook.count(n) && !foreignAtRead.count(lookingAtRead_))
    return PipeState::ready;
  foreignSeen_ = true;
  return PipeState::foreign;
}

int FakeInstallOps::commandsAfterForeign() const {
  std::lock_guard lock(mu_);
  return afterForeign_;
}

int FakeInstallOps::looks() const {
  std::lock_guard lock(mu_);
  return looks_;
}

Result<std::string> FakeInstallOps::servicePasswordStorage() {
  record("servicePasswordStorage");
  std::lock_guard lock(mu_);
  return passwordStorage;
}

std::string FakeInstallOps::serviceOptionsPath() {
  return "C:\\Windows\\ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml";
}

std::string FakeInstallOps::fileStamp(const std::string& path) {
  record("fileStamp " + path);
  std::lock_guard lock(mu_);
  return exeStamp;
}

Result<std::string> FakeInstallOps::forgetOwnPassword() {
  record("forgetOwnPassword");
  return ownPassword;
}

Result<TomlStrings> FakeInstallOps::serviceOptions() {
  record("serviceOptions");
  if (optionsUnreadable) return Error::msg("file non trovato");
  std::lock_guard lock(mu_);
  return TomlStrings(options.begin(), options.end());
}

RegistrationCheck FakeInstallOps::serverRegistration(std::string_view serverHost) {
  record("serverRegistration " + std::string(serverHost));
  std::lock_guard lock(mu_);
  const Clock::TimePoint now = clock_.now();
  if (!firstRegistrationLook_) firstRegistrationLook_ = now;
  const Clock::Duration since = now - *firstRegistrationLook_;
  if (registrationClearedAfter && since >= *registrationClearedAfter) {
    return {Registration::notConfirmed, "key_confirmed non è true"};
  }
  if ((staleAcceptance && !forgotten_) || (registeredAfter && since >= *registeredAfter))
    return {Registration::registered,
            format("key_confirmed e keys_confirmed.%q = true", registrationKey(serverHost))};
  return {Registration::noFile, "file assente"};
}

Error FakeInstallOps::ensureServiceRunning() {
  record("ensureServiceRunning");
  return ensureError;
}

Error FakeInstallOps::restartServiceForgettingAcceptance() { return restart(true); }

Error FakeInstallOps::restartService() { return restart(false); }

Error FakeInstallOps::stopAndDisableService() {
  record("stopService");
  record("disableService");
  return stopError;
}

Error FakeInstallOps::restartServiceForgettingImport() {
  record("restartService forgetting import");
  return importRestartError;
}

Error FakeInstallOps::restart(bool forgetting) {
  int n;
  {
    std::lock_guard lock(mu_);
    n = ++restarts_;
    auto it = atRestart.find(n);
    if (it != atRestart.end()) it->second();
    if (forgetting) forgotten_ = true;
  }
  record(forgetting ? "restartService forgetting acceptance" : "restartService");
  auto it = restartErrors.find(n);
  return it == restartErrors.end() ? Error{} : it->second;
}

ProcessOutcome FakeInstallOps::runRD(Clock::Duration limit, std::string_view secret,
                                     const std::vector<std::string>& args) {
  std::string what = "runRD " + formatDuration(limit);
  for (const auto& a : args) what += " " + (!secret.empty() && a == secret ? std::string("<secret>") : a);
  record(what);
  {
    std::lock_guard lock(mu_);
    if (foreignSeen_) ++afterForeign_;
  }
  const std::string cmd = args.empty() ? "" : args[0];
  if (cmd == "--install-service") {
    if (installServiceCreates) {
      const auto now = clock_.now();
      std::lock_guard lock(mu_);
      serviceSince_ = now + serviceCreatedAfter;
    }
    return installServiceOutcome;
  }
  if (cmd == "--config") {
    if (!configOutcome.err) {
      std::lock_guard lock(mu_);
      for (const auto& [name, value] : configImports) options[name] = value;
    }
    return configOutcome;
  }
  if (!refusal.empty() && (cmd == "--option" || cmd == "--password")) return {refusal, {}};
  if (cmd == "--option" && args.size() == 3) {
    if (unsettable.count(args[1])) return {};
    std::lock_guard lock(mu_);
    std::map<std::string, std::string> map = lateOptionReplies > 0 ? callerOptions : options;
    if (lateOptionReplies > 0) --lateOptionReplies;
    if (args[2].empty()) {
      map.erase(args[1]);
    } else {
      map[args[1]] = args[2];
    }
    options = callerOptions = map;
    return {};
  }
  if (cmd == "--password") {
    int attempt;
    {
      std::lock_guard lock(mu_);
      attempt = ++passwordAttempts_;
      if (args.size() > 1) sentPasswords.push_back(args[1]);
    }
    const bool done = doneOnAttempt > 0 && attempt >= doneOnAttempt;
    if (done && !passwordNotStored && args.size() > 1) {
      std::lock_guard lock(mu_);
      // A stand-in for RustDesk's encrypted storage, new for every password: a run draws a new one
      // each time, this fake may draw the same twice.
      passwordStorage = format("01%s#%d", args[1], attempt);
    }
    return {done ? "Done!" : "", passwordRunError};
  }
  return {"", Error::msg("comando sconosciuto")};
}

std::string FakeInstallOps::waitForID(Clock::Duration limit, ReadLooks& looks) {
  int n;
  {
    std::lock_guard lock(mu_);
    n = ++idCalls_;
  }
  record("waitForID " + formatDuration(limit));
  std::vector<std::string> answers;
  if (auto it = readsOnCall.find(n); it != readsOnCall.end()) answers = it->second;
  const bool none = noIdOnCall.count(n) > 0;
  const auto other = idOnCall.find(n);
  answers.push_back(none ? std::string() : other != idOnCall.end() ? other->second : id);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) clock_.sleepFor(std::chrono::seconds(2));
    bool passed = looks.pass(false);
    if (passed) {
      {
        std::lock_guard lock(mu_);
        if (foreignSeen_) ++afterForeign_;
        lookingAtRead_ = ++idReads_;
      }
      record("runRD 15s --get-id");
      if (none && i + 1 == answers.size()) clock_.sleepFor(limit);  // it asked until its limit passed
      passed = looks.pass(true);
    }
    {
      std::lock_guard lock(mu_);
      lookingAtRead_ = 0;
    }
    if (!passed) return {};
    if (idPattern.match(answers[i])) return answers[i];
  }
  return {};
}

// An option that is absent and one that is empty give the same result.
std::string FakeInstallOps::getOption(std::string_view name) {
  record("getOption " + std::string(name));
  std::lock_guard lock(mu_);
  auto it = options.find(std::string(name));
  return it == options.end() ? std::string() : it->second;
}

Error FakeInstallOps::setOption(std::string_view name, std::string_view value) {
  record("setOption " + std::string(name) + " " + std::string(value));
  if (unsettable.count(std::string(name))) return errorf("l'opzione %s non risulta applicata", name);
  std::lock_guard lock(mu_);
  options[std::string(name)] = value;
  return {};
}

Result<std::string> FakeInstallOps::genPassword() {
  record("genPassword");
  std::lock_guard lock(mu_);
  if (draws_ < passwordDraws.size()) return passwordDraws[draws_++];
  return password;
}

std::string FakeInstallOps::computerName() { return host; }

}  // namespace darvia::testing
