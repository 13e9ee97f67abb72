#include "core/json.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace darvia {
namespace {

// Texts the reader refuses: each is not exactly one JSON value.
TEST(JsonRead, RefusesWhatIsNotOneJsonValue) {
  const std::vector<std::string> cases = {
      "",
      " ",
      "nul",
      "truex",
      "[1,]",
      "{\"a\":1,}",
      "[1 2]",
      "{\"a\" 1}",
      "{a:1}",
      "{\"a\":}",
      "[",
      "]",
      "{\"a\":1",
      "[1]]",
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "0x10",
      "NaN",
      "\"a",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"tab\there\"",
      "\"a\xff\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "// c\n1",
      "'a'",
      "[1]x",
      "1 2",
  };
  for (const auto& text : cases) EXPECT_TRUE(Json::parse(text).is_discarded()) << text;
}

TEST(JsonRead, NumbersKeepTheirKind) {
  const Json v = Json::parse(R"([0, 7, -7, 18446744073709551615, -9223372036854775808, 1.5, -0.5, 1e3,
                                 18446744073709551616, -9223372036854775809, 1e400])");
  ASSERT_TRUE(v.is_array());
  EXPECT_TRUE(v[0].is_number_unsigned());
  EXPECT_TRUE(v[1].is_number_unsigned());
  EXPECT_TRUE(v[2].is_number_integer() && !v[2].is_number_unsigned());
  EXPECT_EQ(v[2].get<int>(), -7);
  EXPECT_EQ(v[3].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_EQ(v[4].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(v[5].is_number_float());
  EXPECT_EQ(v[6].get<double>(), -0.5);
  EXPECT_TRUE(v[7].is_number_float());
  EXPECT_EQ(v[7].get<double>(), 1000.0);
  EXPECT_TRUE(v[8].is_number_float()) << "past the 64-bit range: a double";
  EXPECT_TRUE(v[9].is_number_float());
  EXPECT_TRUE(v[10].is_number_float());
  EXPECT_EQ(Json(7), Json(7u));
  EXPECT_NE(Json(-1), Json(18446744073709551615ull));
  EXPECT_EQ(Json(1.0), Json(1));
}

TEST(JsonRead, TextsAndObjects) {
  const Json v = Json::parse(
      " {\"b\": \"\\u00e8\\ud83d\\ude00\\n\\/\", \"a\": [true, false, null], \"b\": \"last\", \"é\": "
      "{}}\r\n");
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v.size(), 3u) << "a repeated name keeps one member";
  EXPECT_EQ(v["b"].get<std::string>(), "last");
  EXPECT_EQ(v["a"], Json::array({true, false, nullptr}));
  EXPECT_TRUE(v["é"].is_object());
  EXPECT_TRUE(v["missing"].is_null());
  EXPECT_EQ(v.find("missing"), v.end());
  EXPECT_EQ(Json::parse(R"("\u00e8\ud83d\ude00\n\/")").get<std::string>(), "\xc3\xa8\xf0\x9f\x98\x80\n/");
  EXPECT_EQ(v.dump(), R"({"a":[true,false,null],"b":"last","é":{}})") << "members by name";
}

// Many members in a scrambled order, each name repeated: the members come out sorted by name, and
// of each name the last one in the text stays, whatever the object's size (1, 2, an odd count, a
// count past a power of two), as the reader and the list constructor sort them.
TEST(JsonRead, ManyMembersSortedAndTheLastOfEachNameKept) {
  for (const int count : {1, 2, 3, 7, 16, 17, 100}) {
    std::string text = "{";
    std::map<std::string, int> expected;
    for (int i = 0; i < count; ++i) {
      const std::string name = "k" + std::to_string((i * 7) % 13);  // 13 names, repeated, scrambled
      text += (i ? "," : "") + ("\"" + name + "\":") + std::to_string(i);
      expected[name] = i;
    }
    const Json v = Json::parse(text + "}");
    ASSERT_TRUE(v.is_object()) << count;
    ASSERT_EQ(v.size(), expected.size()) << count;
    std::size_t at = 0;
    for (const auto& [name, value] : expected) {
      EXPECT_EQ(v.members()[at].first, name) << count;
      EXPECT_EQ(v.members()[at].second.get<int>(), value) << count << " " << name;
      ++at;
    }
  }
  const Json listed = {{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}};
  EXPECT_EQ(listed.dump(), R"({"a":5,"b":3,"c":4})");
}

TEST(JsonWrite, EscapesAndInvalidUtf8) {
  const Json text(std::string("\"\\\b\f\n\r\t\x01 é \xe2\x80\xa8 \xf0\x9f\x98\x80 </script>"));
  EXPECT_EQ(text.dump(), "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001 é \xe2\x80\xa8 \xf0\x9f\x98\x80 </script>\"");
  EXPECT_EQ(text.dump(true), R"("\"\\\b\f\n\r\t\u0001 \u00e9 \u2028 \ud83d\ude00 </script>")");
  EXPECT_EQ(Json(std::string("a\xff"
                             "b\xe2\x80"
                             "c\xc3"))
                .dump(true),
            R"("a\ufffdb\ufffdc\ufffd")");
  EXPECT_EQ(Json::parse(Json(std::string("x\xed\xa0\x80y")).dump()).get<std::string>(),
            "x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdy")
      << "a surrogate's bytes are no valid UTF-8";
  EXPECT_EQ(Json::parse("[-0.5,1e300,0.1,3.0,-7,18446744073709551615]").dump(),
            "[-0.5,1e+300,0.1,3.0,-7,18446744073709551615]");
}

TEST(JsonBuild, ListsOfPairsAreObjects) {
  const Json object{{"k", "v"}, {"n", 1}};
  EXPECT_TRUE(object.is_object());
  EXPECT_EQ(object.dump(), R"({"k":"v","n":1})");
  const Json list{1, "two", nullptr};
  EXPECT_TRUE(list.is_array());
  EXPECT_EQ(Json::array({Json{{"k", "v"}}}).dump(), R"([{"k":"v"}])");
  Json grown;
  grown["b"] = 2;
  grown["a"] = Json::object();
  grown["b"] = "two";
  EXPECT_EQ(grown.dump(), R"({"a":{},"b":"two"})");
  using Texts = std::map<std::string, std::string>;
  EXPECT_EQ(Json(Texts{{"x", "1"}}).get<Texts>(), (Texts{{"x", "1"}}));
}

// A hostile text of any depth is read, kept and destroyed without exhausting the thread's stack.
TEST(JsonRead, DeepNestingNeedsNoStack) {
  const std::size_t depth = 200000;
  Json v = Json::parse(std::string(depth, '[') + std::string(depth, ']'));
  ASSERT_TRUE(v.is_array());
  EXPECT_EQ(v.size(), 1u);
  std::string nestedObjects;
  for (std::size_t i = 0; i < depth / 10; ++i) nestedObjects += "{\"a\":";
  nestedObjects += "1" + std::string(depth / 10, '}');
  const Json objects = Json::parse(nestedObjects);
  EXPECT_TRUE(objects.is_object());
  EXPECT_TRUE(Json::parse(std::string(depth, '[') + std::string(depth - 1, ']')).is_discarded());
}

}  // namespace
}  // namespace darvia
