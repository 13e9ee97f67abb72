#include <gtest/gtest.h>

#include <thread>

#include "pipeline/js.h"
#include "tests/support/fake_window.h"

namespace darvia {
namespace {

using testing::FakeWindow;

struct TextCase {
  const char* name;
  // A std::string and not a char pointer, because the "controls" case holds a NUL byte and must
  // keep the "c" after it.
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in TextCase's namespace.
// Failures then show the case name instead of raw control bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ScriptJsonTexts : public ::testing::TestWithParam<TextCase> {};

// The page must receive exactly the host's text, and the script must stay one valid statement.
TEST_P(ScriptJsonTexts, ReachThePageUnchanged) {
  const std::string& text = GetParam().text;
  const std::string script = pageScript("step", {{"detail", text}, {"id", "prep"}});
  EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos) << "raw U+2028 ends a line in script source";
  EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos) << "raw U+2029 ends a line in script source";
  EXPECT_EQ(script.find('\n'), std::string::npos);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  const auto message = testing::decodePageScript(script);
  ASSERT_TRUE(message.has_value()) << script;
  EXPECT_EQ(message->fn, "step");
  EXPECT_EQ(message->arg, (darvia::Json{{"detail", text}, {"id", "prep"}}));
}

// The case name becomes the test name's suffix, so it must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, ScriptJsonTexts,
                         ::testing::Values(TextCase{"plain", "Cerco il programma ufficiale"},
                                           TextCase{"empty", ""},
                                           TextCase{"quotes", "il file \"rustdesk.exe\" e 'altro'"},
                                           TextCase{"backslashes", "C:\\Program Files\\RustDesk\\"},
                                           TextCase{"lineEnds", "riga uno\r\nriga due\nfine"},
                                           TextCase{"lineSeparator",
                                                    "prima\xE2\x80\xA8"
                                                    "dopo"},
                                           TextCase{"paragraphSeparator",
                                                    "prima\xE2\x80\xA9"
                                                    "dopo"},
                                           TextCase{"scriptClose", "</script><script>alert(1)</script>"},
                                           TextCase{"controls", std::string("a\x01\x1f\tb") + '\0' + "c"},
                                           TextCase{"nonAscii", "già · è € 😀"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptJson, EscapesLineSeparatorsAsUnicodeEscapes) {
  EXPECT_EQ(encodeScriptJson({{"t",
                               "a\xE2\x80\xA8"
                               "b\xE2\x80\xA9"
                               "c"}}),
            R"({"t":"a\u2028b\u2029c"})");
}

TEST(ScriptJson, ScriptHasTheFormOfOnePageCall) {
  // The JSON object keeps its keys sorted, so "message" comes out before "step" although it was
  // given second.
  EXPECT_EQ(pageScript("fail", {{"step", ""}, {"message", "x"}}), R"(D.fail({"message":"x","step":""}))");
  EXPECT_EQ(pageScript("done", {}), "D.done({})");
}

TEST(ScriptJson, InvalidUtf8IsReplacedInsteadOfFailing) {
  // The byte 0xFF never occurs in valid UTF-8, and nlohmann's dump throws on such input by
  // default. Here it must become U+FFFD (EF BF BD) with "a" and "b" kept around it.
  const auto message = testing::decodePageScript(pageScript("step", {{"detail",
                                                                      "a\xff"
                                                                      "b"}}));
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->arg["detail"],
            "a\xEF\xBF\xBD"
            "b");
}

// js only queues: the script is evaluated on the UI thread, and every task's calls arrive in the
// order that task made them.
TEST(Js, CallsFromManyTasksArriveInOrderOnTheUiThread) {
  FakeWindow view;
  constexpr int kTasks = 4, kCalls = 150;
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    tasks.emplace_back([&view, t] {
      for (int n = 0; n < kCalls; ++n)
        js(view, "step", {{"task", std::to_string(t)}, {"n", std::to_string(n)}});
    });
  }
  // All threads are joined before the drain, so every call has been made by the time the results
  // are read.
  for (auto& t : tasks) t.join();
  view.drain();
  EXPECT_EQ(view.offThreadEvals(), 0);
  // next[t] is the number expected next from task t. Tasks may interleave freely, but a lost,
  // doubled or swapped call within one task breaks its count.
  std::vector<int> next(kTasks, 0);
  for (const auto& m : view.messages()) {
    ASSERT_EQ(m.fn, "step");
    const int t = std::stoi(m.arg["task"].get<std::string>());
    EXPECT_EQ(std::stoi(m.arg["n"].get<std::string>()), next[t]) << "task " << t << " out of order";
    ++next[t];
  }
  // Catches calls missing at the end of a task's sequence, which the check inside the loop cannot
  // notice.
  EXPECT_EQ(next, std::vector<int>(kTasks, kCalls));
}

}  // namespace
}  // namespace darvia
