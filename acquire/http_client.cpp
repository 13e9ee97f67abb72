/*
 * Builds texts that don't depend on the platform's client: "404 Not Found", or "404" without a
 * reason, and the time-out error.
 */
#include "acquire/http_client.h"

#include "core/format.h"

namespace darvia {

std::string HttpResponse::statusText() const {
  std::string text = std::to_string(status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

Error httpTimeoutError(std::chrono::nanoseconds limit) {
  return errorf("nessuna risposta completa entro %s", limit);
}

}  // namespace darvia
