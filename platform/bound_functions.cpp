#include "platform/bound_functions.h"

#include "core/format.h"
#include "platform/call_protocol.h"

namespace darvia {

std::vector<std::string> BoundFunctions::names() const {
  std::vector<std::string> out;
  for (const auto& entry : handlers_) out.push_back(entry.first);
  return out;
}

Error BoundFunctions::add(const std::string& name, Window::Handler handler) {
  if (!isHostFunctionName(name)) return errorf("nome di funzione non valido: %q", name);
  if (!handler) return errorf("funzione vuota: %s", name);
  // emplace leaves an existing entry untouched, so a duplicate name keeps its first handler.
  if (!handlers_.emplace(name, std::move(handler)).second) return errorf("funzione già registrata: %s", name);
  return {};
}

std::optional<std::string> BoundFunctions::answer(std::string_view messageJson) {
  if (messageJson.size() > kMaxPageCallBytes) return std::nullopt;
  auto call = decodePageCall(messageJson);
  if (!call) return std::nullopt;
  const auto it = handlers_.find(call->name);
  if (it == handlers_.end()) return answerScript(call->id, errorf("funzione sconosciuta: %q", call->name));
  return answerScript(call->id, it->second(call->args));
}

void BoundFunctions::receive(std::string_view messageJson, Window& window) {
  auto script = answer(messageJson);
  if (!script) return;
  // The script is moved into the task, but window is captured by reference and must still exist
  // when the task runs.
  window.dispatch([&window, script = std::move(*script)] { window.eval(script); });
}

}  // namespace darvia
