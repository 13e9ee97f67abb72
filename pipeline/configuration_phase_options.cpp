#include "pipeline/configuration_phase_options.h"

#include <string>

#include "core/format.h"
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
  for (const OptionFix& fix : fixes) list += (list.empty() ? "" : ", ") + fix.name;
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

// Sets each option through RustDesk's own server; an error when the pipe is not RustDesk's or
// RustDesk refuses.
Error applyFixes(InstallEnv& env, const char* step, OptionsCheck check, const std::vector<OptionFix>& fixes,
                 const TomlStrings& options) {
  for (const OptionFix& fix : fixes) {
    const auto it = options.find(fix.name);
    logSetting(env, check, fix, it == options.end() ? std::string() : it->second);
    const PipeGuard::Answer set = env.pipe.run(seconds(20), "", {"--option", fix.name, fix.value});
    // The service's file decides whether it took: a pipe gone for a moment after it is no failure.
    if (set.pipe == PipeState::foreign) return pipeFailure(env, set.pipe, step, kPipeSilentText);
    if (!set.ran) return pipeFailure(env, set.pipe, step, kPipeSilentText);
    if (Error err = refusalIn(set.out.output, step)) return err;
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
      env.log.logf("configurazione non verificabile su file (percorso: %q)", "");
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
    if (Error err = applyFixes(env, step, check, fixes, options)) return {err};
  }
}

}  // namespace darvia
