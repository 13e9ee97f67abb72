#include "platform/call_protocol.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bind.h"
#include "platform/bound_functions.h"
#include "tests/support/recording_window.h"

namespace darvia {
namespace {

using darvia::testing::RecordingWindow;
using json = darvia::Json;

TEST(HostFunctionName, IdentifiersOnly) {
  for (const char* name : {"dStart", "d", "_x", "$", "a1_$"}) EXPECT_TRUE(isHostFunctionName(name)) << name;
  // The refused names include a quote, a line break and a bracket, characters that would change
  // the meaning of script text a name is placed in.
  for (const char* name : {"", "1a", "d-x", "a b", "d.x", "d\"x", "dè", "a\nb", "a)"}) {
    EXPECT_FALSE(isHostFunctionName(name)) << name;
  }
}

// Messages the page may post that are not calls: each is ignored, none crashes.
TEST(DecodePageCall, MalformedMessagesGiveNothing) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::vector<std::string> cases = {
      "",
      "not json",
      R"({"id":1,"name":"f","args":[])",  // cut short
      "null",
      "[]",
      R"("{\"id\":1,\"name\":\"f\",\"args\":[]}")",  // a call posted as a string
      R"({"name":"f","args":[]})",
      R"({"id":1,"args":[]})",
      R"({"id":1,"name":"f"})",
      R"({"id":0,"name":"f","args":[]})",
      R"({"id":-1,"name":"f","args":[]})",
      R"({"id":1.5,"name":"f","args":[]})",
      R"({"id":"1","name":"f","args":[]})",
      R"({"id":9007199254740992,"name":"f","args":[]})",
      R"({"id":1,"name":7,"args":[]})",
      R"({"id":1,"name":"f","args":{"0":1}})",
      R"({"id":1,"name":"f","args":null})",
      "{\"id\":1,\"name\":\"\xff\",\"args\":[]}",
      R"({"id":1,"name":"f","args":[1e400]})",  // a number no double holds: it would reach f as null
      R"({"id":1,"name":"f","args":["x",{"a":[1,-2.5e8888,null]}]})",
      deep,
  };
  for (const auto& msg : cases) EXPECT_EQ(decodePageCall(msg), std::nullopt) << msg.substr(0, 60);
  // Deeply nested arguments are a call like any other (the function's binding refuses them).
  auto nested = decodePageCall(R"({"id":1,"name":"f","args":)" + deep + "}");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->args.size(), 1u);
}

TEST(DecodePageCall, WellFormedCall) {
  auto call =
      decodePageCall(R"({"args":[true,"x",{"a":[1]}],"name":"dCopy","id":9007199254740991,"extra":1})");
  ASSERT_TRUE(call);
  // The highest accepted id. The message also has its keys in another order and an unknown key,
  // neither of which matters.
  EXPECT_EQ(call->id, 9007199254740991u);
  EXPECT_EQ(call->name, "dCopy");
  EXPECT_EQ(call->args, json::parse(R"([true,"x",{"a":[1]}])"));
}

TEST(ScriptJson, AsciiOnlyWithLineSeparatorsEscaped) {
  const std::string text = scriptJson(json("a\u2028b\u2029c \"q\" \\ </script> é \n"));
  // The line separators are escaped because older script engines end a line at them even inside a
  // string literal. The closing script tag passes through unchanged.
  EXPECT_EQ(text, R"("a\u2028b\u2029c \"q\" \\ </script> \u00e9 \n")");
  // Invalid UTF-8 from a result does not stop the answer.
  EXPECT_EQ(scriptJson(json(std::string("a\xff"))), R"("a\ufffd")");
}

class BoundFunctionsTest : public ::testing::Test {
 protected:
  BoundFunctions functions;
  RecordingWindow window;
  std::vector<json> received;

  void SetUp() override {
    // A false Error means success, here and in the tests below. The handler records its arguments,
    // so a test can tell whether a call reached it.
    ASSERT_FALSE(functions.add("echo", [this](const json& args) -> Result<json> {
      received.push_back(args);
      return json{{"args", args}};
    }));
  }
};

TEST_F(BoundFunctionsTest, RefusesBadNamesDuplicatesAndEmptyHandlers) {
  // SetUp has already bound echo, so this is the duplicate.
  EXPECT_TRUE(functions.add("echo", [](const json&) -> Result<json> { return json(); }));
  EXPECT_TRUE(functions.add("not a name", [](const json&) -> Result<json> { return json(); }));
  EXPECT_TRUE(functions.add("empty", nullptr));
  EXPECT_FALSE(functions.add("other", [](const json&) -> Result<json> { return json(); }));
}

TEST_F(BoundFunctionsTest, IgnoresMalformedMessagesWithoutRunningAnything) {
  EXPECT_EQ(functions.answer(R"({"id":1,"name":"echo"})"), std::nullopt);
  EXPECT_EQ(functions.answer("garbage"), std::nullopt);
  functions.receive(R"({"id":"1","name":"echo","args":[]})", window);
  EXPECT_TRUE(received.empty());
  // An empty queue shows that receive sends no answer at all, not even a rejection, when the
  // message is malformed.
  EXPECT_EQ(window.queued(), 0u);
}

// A call of a size no page call of ours comes near is not even parsed; one just under the limit is
// answered as usual.
TEST_F(BoundFunctionsTest, IgnoresCallsOverTheSizeLimit) {
  const std::string head = R"({"id":1,"name":"echo","args":[")";
  const std::string tail = R"("]})";
  const std::string fits(kMaxPageCallBytes - head.size() - tail.size(), 'x');
  EXPECT_TRUE(functions.answer(head + fits + tail));
  functions.receive(head + fits + "x" + tail, window);
  EXPECT_EQ(functions.answer(head + std::string(10 * 1024 * 1024, 'x') + tail), std::nullopt);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(window.queued(), 0u);
}

TEST_F(BoundFunctionsTest, AnswersCallsAndRejectsUnknownNames) {
  auto answer = functions.answer(R"({"id":4,"name":"echo","args":["x"]})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"(window.__darviaHost&&window.__darviaHost.settle(4,true,{"args":["x"]});)");
  EXPECT_EQ(received, std::vector<json>{json::parse(R"(["x"])")});
  // A well-formed call to an unbound name still has an id, so it is answered with false and a
  // message; otherwise the page's promise would stay pending.
  auto unknown = functions.answer(R"({"id":5,"name":"missing","args":[]})");
  ASSERT_TRUE(unknown);
  EXPECT_NE(unknown->find("settle(5,false,\""), std::string::npos) << *unknown;
}

// The answer is queued, not evaluated at once: tasks queued before it (by other threads, or by
// the function itself) reach the page first.
TEST_F(BoundFunctionsTest, AnswerIsQueuedBehindEarlierTasks) {
  ASSERT_FALSE(functions.add("start", [this](const json&) -> Result<json> {
    window.dispatch([this] { window.eval("D.step(1)"); });
    return json(true);
  }));
  window.dispatch([this] { window.eval("D.step(0)"); });
  functions.receive(R"({"id":1,"name":"start","args":[]})", window);
  EXPECT_TRUE(window.evals.empty());
  // The queue holds step(0), then step(1) queued by the function while it ran, then the answer,
  // which receive adds only after the function has returned.
  ASSERT_EQ(window.queued(), 3u);
  EXPECT_EQ(window.runQueued(), 3);
  EXPECT_EQ(window.evals,
            (std::vector<std::string>{"D.step(0)", "D.step(1)",
                                      "window.__darviaHost&&window.__darviaHost.settle(1,true,true);"}));
}

// The page side, run in Node's script engine against a stand-in for window.chrome.webview: the
// document-creation scripts define the functions, calls post the protocol's messages, and answer
// scripts settle the right promises exactly once.
constexpr const char* kPageScenario = R"js(
const vm = require('node:vm');
function documentWith(scripts, top, webview, protocol) {
  const win = { chrome: webview ? { webview } : {}, location: { protocol: protocol || 'about:' } };
  win.window = win;
  win.top = top || win;
  vm.createContext(win);
  for (const s of scripts) vm.runInContext(s, win);
  return win;
}
const out = {};
(async () => {
  const posted = [];
  const doc = documentWith(scripts, null, { postMessage: (m) => posted.push(JSON.parse(JSON.stringify(m))) });
  out.types = [typeof doc.dCopy, typeof doc.dInfo, typeof doc.dStart];
  const calls = [doc.dCopy('id'), doc.dInfo(), doc.dStart(1, undefined)];
  out.posted = posted;
  out.promise = calls[0] instanceof vm.runInContext('Promise', doc);
  doc.__darviaHost = null;  // the page cannot replace the table of waiting calls
  for (const a of answers) vm.runInContext(a, doc);
  out.settled = await Promise.all(calls.map((p) => p.then((v) => ({ ok: v }), (e) => ({ err: e }))));

  const frame = documentWith(scripts, {}, { postMessage: () => {} });
  out.inFrame = typeof frame.dCopy;
  out.fromElsewhere = ['https:', 'http:', 'file:', 'data:'].map(
      (p) => typeof documentWith(scripts, null, { postMessage: () => {} }, p).dCopy);
  const bare = documentWith(scripts, null, null);
  out.withoutHost = await bare.dInfo().then(() => 'resolved', () => 'rejected');
  console.log(JSON.stringify(out));
})();
)js";

std::string runNode(const std::string& program) {
  // The process id keeps test programs running at the same time from sharing a file.
  const auto file =
      std::filesystem::temp_directory_path() / ("darvia-page-calls-" + std::to_string(getpid()) + ".js");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Node reads it.
  std::ofstream(file) << program;
  std::string output;
  // Error output is merged in, so a script failure ends up in the returned text. If the command
  // cannot be started, the text stays empty.
  if (FILE* p = popen(("node " + file.string() + " 2>&1").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    pclose(p);
  }
  std::filesystem::remove(file);
  return output;
}

TEST(PageCalls, DefinedCalledAndSettledInThePage) {
  // Node is among the commands the bootstrap installs: without it this check fails, never skips.
  ASSERT_EQ(std::system("node --version >/dev/null 2>&1"), 0) << "node is not installed";
  json scripts = json::array();
  for (const char* name : {"dCopy", "dInfo", "dStart"}) scripts.push_back(hostFunctionScript(name));
  // The ids must match the order of calls in the scenario: dCopy is 1, dInfo 2 and dStart 3.
  json answers = json::array({
      answerScript(1, json("a\u2028b\u2029c")),
      answerScript(2, Error::msg("non riuscito: \"x\"\n")),
      answerScript(1, json("second answer")),  // already settled: ignored
      answerScript(99, json(true)),            // never asked: ignored
      answerScript(3, json{{"k", "<\u00e8>"}}),
  });
  // The dumped JSON arrays serve as script literals for the two constants that the scenario reads.
  const std::string output = runNode("const scripts = " + scripts.dump() +
                                     ";\nconst answers = " + answers.dump() + ";\n" + kPageScenario);
  // With exceptions off, output that is not JSON gives a discarded value, which fails the next
  // check and prints what Node said.
  json out = json::parse(output, nullptr, false);
  ASSERT_TRUE(out.is_object()) << output;
  EXPECT_EQ(out["types"], json::parse(R"(["function","function","function"])"));
  // The undefined argument arrives as null, since JSON has no undefined and writes null for it in
  // an array.
  EXPECT_EQ(out["posted"], json::parse(R"([{"id":1,"name":"dCopy","args":["id"]},
                                           {"id":2,"name":"dInfo","args":[]},
                                           {"id":3,"name":"dStart","args":[1,null]}])"));
  EXPECT_EQ(out["promise"], true);
  // Call 1 keeps its first answer although a second one came later.
  EXPECT_EQ(out["settled"], json::parse(R"([{"ok":"a\u2028b\u2029c"},{"err":"non riuscito: \"x\"\n"},
                                            {"ok":{"k":"<è>"}}])"));
  EXPECT_EQ(out["inFrame"], "undefined");
  // Results follow the order https, http, file, data: only the last gets the functions, as does
  // the about: page used above.
  EXPECT_EQ(out["fromElsewhere"], json::parse(R"(["undefined","undefined","undefined","function"])"));
  EXPECT_EQ(out["withoutHost"], "rejected");
}

}  // namespace
}  // namespace darvia
