/*
 * Counts the scripts in flight and keeps at most one page until the count returns to zero.
 */
#include "platform/document_gate.h"

#include <utility>

namespace darvia {

void DocumentGate::scriptPending() { ++pending_; }

std::optional<std::string> DocumentGate::scriptSettled() {
  if (pending_ > 0) --pending_;
  if (pending_ > 0) return std::nullopt;
  // exchange empties held_, so a held page is handed out once.
  return std::exchange(held_, std::nullopt);
}

std::optional<std::string> DocumentGate::load(std::string html) {
  if (pending_ == 0) return html;
  held_ = std::move(html);
  return std::nullopt;
}

}  // namespace darvia
