#include "pipeline/configuration_phase_options.h"

#include <string>

#include "core/format.h"
#include "core/text.h"
#include "pipeline/pipe_steps.h"
#include "rustdesk/config_check.h"

namespace darvia {

namespace {

using std::chrono::seconds;

ServerBinding binding(const ServerSettings& server) {
  return {server.serverHost, server.serverKey, server.apiServer};
}

std::string names(const std::vector<OptionFix>& fixes) {
  std::string list;
  for (const OptionFix& fix : fixes) appendListed(list, fix.name);
  return list;
}

bool only(const std::vector<OptionFix>& fixes, std::string_view name) {
  return fixes.size() == 1 && fixes.front().name == name;
}

Error notApplied(std::string_view name) { return errorf("l'opzione %s non risulta applicata", name); }

void logSetting(InstallEnv& env, OptionsCheck check, const OptionFix& fix, const std::string& current) {
  if (fix.name == "key") {
    env.log.logf("key diversa da quella del server: la imposto");
  } else if (fix.name == "api-server") {
    env.log.logf("api-server=%q: lo imposto", current);
  } else if (fix.name == "verification-method" && check == OptionsCheck::afterFinal) {
    env.log.logf("dopo il riavvio verification-method=%q: lo reimposto", current);
  } else {
    env.log.logf("nel servizio %s=%q: imposto %q", fix.name, current, fix.value);
  }
}

// One "--option NAME VALUE"; the value is masked in the log when it is one of the service's own
// (a 2fa secret is one).
Error setOne(InstallEnv& env, const char* step, const std::string& name, const std::string& value,
             bool masked) {
  const PipeGuard::Answer set = env.pipe.run(seconds(20), masked ? value : "", {"--option", name, value});
  // The service's file decides whether it took: a pipe gone for a moment after it is no failure.
  if (set.pipe == PipeState::foreign || !set.ran) return pipeFailure(env, set.pipe, step, kPipeSilentText);
  return refusalIn(set.out.output, step);
}

// RustDesk's "--option" changes one key of the service's own map only when the service hands it
// over within a second; otherwise it sends the calling administrator's whole map. So after each
// setting the service's options must be those before plus that one change: every other key that
// came, went or changed is set back (names logged, never values), and what stays fails the step.
// `before`: the service's map before the setting, then as it is after it.
Error keepOnlyTheChange(InstallEnv& env, const char* step, TomlStrings& before, const std::string& changed) {
  const TomlStrings expected = before;
  for (int pass = 0;; ++pass) {
    Result<TomlStrings> now = env.ops.serviceOptions();
    if (!now.ok()) return {};  // the next round reads it again
    std::string list;
    const auto differs = [&](const std::string& name, const std::string& was) -> Error {
      appendListed(list, name);
      if (pass > 0) return {};
      env.log.logf(
          "opzione %s cambiata nel servizio oltre a %s (dal profilo dell'amministratore): la rimetto", name,
          changed);
      return setOne(env, step, name, was, true);
    };
    for (const auto& entry : now.value) {
      const auto it = expected.find(entry.first);
      if (entry.first == changed || (it != expected.end() && it->second == entry.second)) continue;
      if (Error err = differs(entry.first, it == expected.end() ? std::string() : it->second)) return err;
    }
    for (const auto& entry : expected) {
      if (entry.first == changed || now.value.count(entry.first)) continue;
      if (Error err = differs(entry.first, entry.second)) return err;
    }
    before = std::move(now.value);
    if (list.empty()) return {};
    if (pass > 0) {
      return stepErr(step, format("RustDesk ha portato nel servizio impostazioni dell'amministratore che non "
                                  "riesco a togliere (%s). Riavvia il computer e riprova.",
                                  list));
    }
  }
}

// Sets each option through RustDesk's own server; an error when the pipe is not RustDesk's or
// RustDesk refuses. `known`: `options` is the service's map as read (not a stand-in for an
// unreadable file), so every setting is checked against it.
Error applyFixes(InstallEnv& env, const char* step, OptionsCheck check, const std::vector<OptionFix>& fixes,
                 const TomlStrings& options, bool known) {
  TomlStrings before = options;
  for (const OptionFix& fix : fixes) {
    const auto it = options.find(fix.name);
    logSetting(env, check, fix, it == options.end() ? std::string() : it->second);
    if (Error err = setOne(env, step, fix.name, fix.value, false)) return err;
    if (!known) continue;
    if (Error err = keepOnlyTheChange(env, step, before, fix.name)) return err;
  }
  return {};
}

// What the step says when options still differ after every round.
Error stillDiffering(InstallEnv& env, const char* step, OptionsCheck check,
                     const std::vector<OptionFix>& fixes) {
  env.log.logf("opzioni del servizio ancora diverse: %s", names(fixes));
  if (check == OptionsCheck::binding && only(fixes, "key")) {
    return stepErr(step, format("Non riesco a impostare la chiave del server: %v", notApplied("key")));
  }
  if (check == OptionsCheck::oneTimeOff && only(fixes, "verification-method")) {
    return stepErr(step, format("Password impostata, ma non riesco a disattivare il codice monouso: %v",
                                notApplied("verification-method")));
  }
  if (check == OptionsCheck::afterFinal && only(fixes, "verification-method")) {
    return stepErr(step, "Dopo il riavvio il codice monouso risulta ancora attivo.");
  }
  return stepErr(step, format("RustDesk non mantiene le impostazioni (%s). Riavvia il computer e riprova.",
                              names(fixes)));
}

}  // namespace

OptionsOutcome enforceOptions(InstallEnv& env, const char* step, OptionsCheck check) {
  const bool permanentPassword = check != OptionsCheck::binding;
  for (int round = 0;; ++round) {
    const Result<TomlStrings> read = env.ops.serviceOptions();
    // A service that has not written its file yet holds none of them: all are set.
    if (!read.ok()) env.log.logf("opzioni del servizio illeggibili: %v", read.err);
    const TomlStrings options = read.ok() ? read.value : TomlStrings{};
    std::vector<OptionFix> fixes = optionsToFix(options, binding(env.server), permanentPassword);
    // The API server is judged with the binding only: once given up it is not asked for again.
    if (check != OptionsCheck::binding)
      std::erase_if(fixes, [](const OptionFix& f) { return f.name == "api-server"; });
    if (round == kOptionRounds && !read.ok()) {
      // Set through RustDesk's own server, but no file to prove it: said, not failed.
      env.log.logf("configurazione non verificabile su file (percorso: %q)", env.ops.serviceOptionsPath());
      return {};
    }
    if (round == kOptionRounds && only(fixes, "api-server")) {
      // The API server does not decide whether the technician gets through.
      env.log.logf("api-server non impostato: %v", notApplied("api-server"));
      fixes.clear();
    }
    if (fixes.empty()) return {{}, true};
    if (round == kOptionRounds) {
      std::erase_if(fixes, [&](const OptionFix& f) {
        if (f.name != "api-server") return false;
        env.log.logf("api-server non impostato: %v", notApplied("api-server"));
        return true;
      });
      return {stillDiffering(env, step, check, fixes)};
    }
    if (round > 0) env.clock.sleepFor(seconds(2));
    if (Error err = applyFixes(env, step, check, fixes, options, read.ok())) return {err};
  }
}

}  // namespace darvia
