#pragma once
// The host's messages to the page, built as a test expects them (see bridge/js.h).
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/fake_window.h"

namespace darvia::testing {

using Msgs = std::vector<PageMessage>;

inline PageMessage stepMsg(const std::string& id, const std::string& state, const std::string& detail) {
  return {"step", {{"id", id}, {"state", state}, {"detail", detail}}};
}
// The question; the identities run q1, q2, ... over the life of the program.
inline PageMessage askMsg(const std::string& title, const std::string& text,
                          const std::string& question = "q1") {
  return {"ask", {{"title", title}, {"text", text}, {"question", question}}};
}
// The identity of the last question the page was asked; empty when none was.
inline std::string lastQuestion(const FakeWindow& view) {
  std::string id;
  for (const PageMessage& m : view.messages()) {
    if (m.fn == "ask") id = m.arg.value("question", "");
  }
  return id;
}
// The log path is the one the installation rig's log gets.
inline PageMessage failMsg(const std::string& step, const std::string& message,
                           const std::string& log = "C:\\ProgramData\\Darvia\\installazione-assistenza.log") {
  return {"fail", {{"step", step}, {"message", message}, {"log", log}}};
}
inline constexpr const char* kRegisteredText = "Collegato al server Darvia: il tecnico può connettersi.";

// The done report; by default for a PC that the ID server has accepted.
inline PageMessage doneMsg(const std::string& id, const std::string& password, const std::string& pc,
                           const std::string& reach = "ok", const std::string& reachText = kRegisteredText) {
  return {"done",
          {{"id", id}, {"password", password}, {"pc", pc}, {"reach", reach}, {"reachText", reachText}}};
}

template <class T>
std::vector<T> cat(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace darvia::testing
