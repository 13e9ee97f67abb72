#include "rustdesk/command_driver.h"

#include "core/format.h"
#include "core/patterns.h"
#include "core/text.h"

namespace darvia {

namespace {

constexpr std::string_view kMask = "********";
constexpr std::size_t kLongArgument = 40;
constexpr std::size_t kLongArgumentShown = 12;
constexpr Clock::Duration kIdQueryLimit = std::chrono::seconds(15);
constexpr Clock::Duration kOptionLimit = std::chrono::seconds(20);
constexpr Clock::Duration kIdQueryPause = std::chrono::seconds(2);
constexpr Clock::Duration kOptionPause = std::chrono::seconds(3);
constexpr int kOptionAttempts = 6;

// The command line as the log shows it: the secret masked, long arguments cut.
std::string loggedCommandLine(std::string_view secret, const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    if (!secret.empty() && arg == secret) {
      line += kMask;
      continue;
    }
    // The secret inside a longer argument is masked too, before any cut could show a piece of it.
    const std::string shown = secret.empty() ? arg : replaceAll(arg, secret, kMask);
    // The unmasked length decides, but the masked text is cut: an argument of 41 characters shows
    // 12 and the dots, one of 40 stays whole.
    if (arg.size() > kLongArgument) {
      line.append(shown, 0, kLongArgumentShown);
      line += "...";
    } else {
      line += shown;
    }
  }
  return line;
}

}  // namespace

ProcessOutcome RustDeskCommands::runRD(Clock::Duration limit, std::string_view secret,
                                       const std::vector<std::string>& args) {
  const Clock::TimePoint deadline = clock_->now() + limit;
  ProcessOutcome ran = runner_->run(exe_, args, limit);
  std::string output(trimSpace(ran.output));
  const std::string shown = secret.empty() ? output : replaceAll(output, secret, kMask);
  log_->logf("rustdesk %s -> %q (err=%v)", loggedCommandLine(secret, args), shown, ran.err);
  // The process's own error is what the log shows; the caller learns of the limit.
  Error err = ran.err;
  if (clock_->now() >= deadline) err = errorf("RustDesk non ha risposto entro %s", limit);
  return {std::move(output), std::move(err)};
}

std::string RustDeskCommands::getOption(std::string_view name) {
  const ProcessOutcome read = RustDeskCommands::runRD(kOptionLimit, "", {"--option", std::string(name)});
  return std::string(trimSpace(read.output));
}

Error RustDeskCommands::setOption(std::string_view name, std::string_view value) {
  for (int attempt = 0; attempt < kOptionAttempts; ++attempt) {
    if (attempt > 0) clock_->sleepFor(kOptionPause);
    (void)RustDeskCommands::runRD(kOptionLimit, "", {"--option", std::string(name), std::string(value)});
    if (RustDeskCommands::getOption(name) == value) {
      log_->logf("opzione %s = %s verificata", name, value);
      return {};
    }
  }
  return errorf("l'opzione %s non risulta applicata", name);
}

std::string RustDeskCommands::waitForID(Clock::Duration limit, ReadLooks& looks) {
  const Clock::TimePoint deadline = clock_->now() + limit;
  while (clock_->now() < deadline) {
    if (!looks.pass(false)) return {};
    const ProcessOutcome asked = RustDeskCommands::runRD(kIdQueryLimit, "", {"--get-id"});
    const std::string id(trimSpace(asked.output));
    if (!looks.pass(true)) return {};
    if (idPattern.match(id)) return id;
    clock_->sleepFor(kIdQueryPause);
  }
  return {};
}

}  // namespace darvia
