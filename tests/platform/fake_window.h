#pragma once
// A Window without a screen: it keeps the bound handlers so that tests can call them as the page
// would, and records what the host was asked to do.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"

namespace darvia {

class FakeWindow : public Window {
 public:
  void dispatch(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void eval(const std::string& script) override { scripts.push_back(script); }
  void terminate() override {}
  void destroy() override {}
  void setHtml(const std::string&) override {}
  void setSize(int, int, SizeHint) override {}
  void run() override {}
  void* nativeHandle() override { return nullptr; }
  Error bind(const std::string& name, Handler handler) override {
    if (handlers.count(name) != 0) return Error::msg("già registrata: " + name);
    handlers[name] = std::move(handler);
    return {};
  }

  // Calls a bound function as the page would; the name must be bound.
  Result<nlohmann::json> call(const std::string& name, const nlohmann::json& args) {
    return handlers.at(name)(args);
  }

  std::map<std::string, Handler> handlers;
  std::vector<std::function<void()>> tasks;
  std::vector<std::string> scripts;
};

}  // namespace darvia
