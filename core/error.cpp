/*
 * Builds immutable error values that link to one another as a chain of causes, and searches such
 * chains. Each factory fills one shared payload; an error without a payload means "no error", so
 * the accessors test for it before reading. The lookups walk through cause() until they find a
 * match or reach the empty error that ends the chain.
 */
#include "core/error.h"

namespace darvia {

struct Error::Data {
  std::string message;
  Error cause;
  std::optional<std::string> step;
  std::optional<std::uint32_t> code;
};

namespace {
// message() returns a reference, so the empty error needs a string that outlives the call.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}
}  // namespace

Error Error::msg(std::string message) {
  return Error(std::make_shared<const Data>(Data{std::move(message), Error{}, std::nullopt, std::nullopt}));
}

Error Error::wrap(std::string message, Error cause) {
  return Error(std::make_shared<const Data>(Data{std::move(message), std::move(cause), std::nullopt, std::nullopt}));
}

Error Error::windows(std::uint32_t code, std::string text) {
  return Error(std::make_shared<const Data>(Data{std::move(text), Error{}, std::nullopt, code}));
}

Error Error::step(std::string step, std::string message) {
  return Error(std::make_shared<const Data>(Data{std::move(message), Error{}, std::move(step), std::nullopt}));
}

const std::string& Error::message() const { return data_ ? data_->message : emptyText(); }
Error Error::cause() const { return data_ ? data_->cause : Error{}; }
std::optional<std::string> Error::ownStep() const { return data_ ? data_->step : std::nullopt; }
std::optional<std::uint32_t> Error::ownWindowsCode() const { return data_ ? data_->code : std::nullopt; }

std::optional<std::string> stepOf(const Error& err) {
  for (Error e = err; e; e = e.cause()) {
    if (auto s = e.ownStep()) return s;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> windowsCodeOf(const Error& err) {
  for (Error e = err; e; e = e.cause()) {
    if (auto c = e.ownWindowsCode()) return c;
  }
  return std::nullopt;
}

// An empty err never matches, not even an empty message, because the loop body does not run.
bool hasCause(const Error& err, std::string_view message) {
  for (Error e = err; e; e = e.cause()) {
    if (e.message() == message) return true;
  }
  return false;
}

}  // namespace darvia
