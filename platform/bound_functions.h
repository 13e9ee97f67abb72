#pragma once
// The host functions bound to one window, and the answering of the page's calls to them.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/window.h"

namespace darvia {

// The largest web message taken as a call: the page's own calls are a few hundred bytes (the
// longest, dCopy, carries one short text); anything much larger is not ours and is not parsed.
inline constexpr std::size_t kMaxPageCallBytes = 16 * 1024;

class BoundFunctions {
 public:
  // Adds a function; refused for a name the page cannot call as a global function
  // (isHostFunctionName) and for a name already bound.
  Error add(const std::string& name, Window::Handler handler);
  // The bound names, in name order.
  std::vector<std::string> names() const;

  // Runs the call in a web message and returns the script that answers it. A message that is not
  // a well-formed call, or longer than kMaxPageCallBytes, gives nothing: it is ignored. A call of a name that
  // is not bound is answered with a rejection.
  std::optional<std::string> answer(std::string_view messageJson);

  // Handles a web message on the UI thread: runs the call and queues the evaluation of its answer
  // on the window's dispatch queue, so that the answer reaches the page behind every task queued
  // before it (scripts the function itself queued included).
  void receive(std::string_view messageJson, Window& window);

 private:
  std::map<std::string, Window::Handler, std::less<>> handlers_;
};

}  // namespace darvia
