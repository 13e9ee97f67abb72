#include "bridge/ui_ask.h"

#include <memory>

#include "core/channel.h"

namespace darvia {

bool askOnUiThread(Window& view, Clock& clock, std::function<bool()> ask) {
  // Shared with the task: a window that ends with the box still open may never run it.
  auto answer = std::make_shared<Channel<bool>>(clock);
  view.dispatch([answer, ask = std::move(ask)] { answer->offer(ask()); });
  return answer->take();
}

}  // namespace darvia
