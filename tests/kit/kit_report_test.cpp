// The Windows kit's list of programs and its reports: what the runner reads (kit-manifest.txt,
// GoogleTest's XML) and what it writes (one JUnit file, the last line).
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/windows_kit/kit_manifest.h"
#include "tests/fixtures/windows_kit/test_report.h"

namespace darvia::kit {
namespace {

// A line has five fields set apart by bars: name, program, time limit in seconds, fixtures parted
// by commas, arguments parted by spaces. The comment and the blank line give no entry, so five
// lines of text come to two programs. The second program line ends in "\r\n" to show that the
// carriage return does not stick to the last argument, which must read "--x".
TEST(KitManifest, ReadsEachProgramWithItsLimitFixturesAndArguments) {
  auto r = parseManifest(
      "# programs\n"
      "acquire_wintests|acquire_wintests.exe|900|wine_common,acquire_https|\n"
      "\n"
      "sample|sub\\kit_sample.exe|30||--gtest_filter=A.B --x\r\n");
  ASSERT_TRUE(r.ok()) << r.err.message();
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_EQ(r.value[0].name, "acquire_wintests");
  EXPECT_EQ(r.value[0].program, "acquire_wintests.exe");
  EXPECT_EQ(r.value[0].limitSeconds, 900);
  EXPECT_EQ(r.value[0].fixtures, (std::vector<std::string>{"wine_common", "acquire_https"}));
  EXPECT_TRUE(r.value[0].args.empty());
  EXPECT_EQ(r.value[1].program, "sub\\kit_sample.exe");
  // An empty field gives an empty list, not a list holding one empty text.
  EXPECT_TRUE(r.value[1].fixtures.empty());
  EXPECT_EQ(r.value[1].args, (std::vector<std::string>{"--gtest_filter=A.B", "--x"}));
}

// Each text is paired with a piece of the message it must give, so a text refused for another
// reason fails too.
TEST(KitManifest, RefusesWhatIsNotAProgramOfTheKit) {
  struct Case {
    const char* text;
    const char* says;
  };
  // The first element names Case so that the list's type can be deduced; the others are bare
  // braces. "a|a.exe|900|" has only four fields: the bars stay even when fixtures and arguments
  // are empty. In the text with two lines the first is good, which shows that lines count from 1
  // and that one bad line refuses the whole manifest. A limit of 0, a negative one and one with a
  // unit are all refused, as are paths that climb, name a drive or start at the root.
  for (const Case& c : {Case{"", "lists no program"},
                        {"# only a comment\n", "lists no program"},
                        {"a|a.exe|900|\n", "line 1: expected 5 fields"},
                        {"ok|ok.exe|9||\nb|b.exe|0||\n", "line 2: the time limit"},
                        {"b|b.exe|9s||\n", "the time limit"},
                        {"b|b.exe|-4||\n", "the time limit"},
                        {"|b.exe|9||\n", "no name"},
                        {"b||9||\n", "no program"},
                        {"b|..\\b.exe|9||\n", "inside the kit"},
                        {"b|C:\\b.exe|9||\n", "inside the kit"},
                        {"b|\\b.exe|9||\n", "inside the kit"}}) {
    auto r = parseManifest(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_NE(r.err.message().find(c.says), std::string::npos) << c.text << " → " << r.err.message();
  }
}

// A report as GoogleTest 1.12 writes it: a passed case closes itself, a failed one holds its
// failures, a skipped one its reason, a disabled one is "notrun".
constexpr char kReport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="5" failures="1" disabled="1" errors="0" time="0.01" timestamp="2027-01-03T07:00:00" name="AllTests">
  <testsuite name="Sample" tests="5" failures="1" disabled="1" skipped="1" errors="0" time="0.01" timestamp="2027-01-03T07:00:00">
    <testcase name="Passes" file="s.cpp" line="10" status="run" result="completed" time="0.002" timestamp="2027-01-03T07:00:00" classname="Sample" />
    <testcase name="Fails" file="s.cpp" line="11" status="run" result="completed" time="0.001" timestamp="2027-01-03T07:00:00" classname="Sample">
      <failure message="s.cpp:11&#x0A;Expected &quot;a&quot; &lt; b &amp; c" type=""><![CDATA[s.cpp:11
Expected "a" < b & c]]></failure>
      <failure message="second" type=""><![CDATA[second]]></failure>
    </testcase>
    <testcase name="Skips" file="s.cpp" line="12" status="run" result="skipped" time="0" timestamp="2027-01-03T07:00:00" classname="Sample">
      <skipped message="s.cpp:12&#x0A;not here"><![CDATA[s.cpp:12
not here]]></skipped>
    </testcase>
    <testcase name="DISABLED_Later" file="s.cpp" line="13" status="notrun" result="suppressed" time="0" timestamp="2027-01-03T07:00:00" classname="Sample" />
    <testcase name="Passes" file="s.cpp" line="20" status="run" result="completed" time="0.004" timestamp="2027-01-03T07:00:00" classname="Other/Param" />
  </testsuite>
</testsuites>
)";

TEST(GoogleTestReport, EachCaseWithItsOutcomeAndReason) {
  auto r = readGoogleTestReport(kReport);
  ASSERT_TRUE(r.ok()) << r.err.message();
  ASSERT_EQ(r.value.size(), 5u);
  const auto& c = r.value;
  EXPECT_EQ(c[0].suite, "Sample");
  EXPECT_EQ(c[0].name, "Passes");
  EXPECT_EQ(c[0].outcome, Outcome::passed);
  EXPECT_EQ(c[0].seconds, "0.002");
  EXPECT_EQ(c[1].outcome, Outcome::failed);
  // The case holds two failures and only the first gives the message, with the escapes decoded:
  // "&#x0A;" is a line end here.
  EXPECT_EQ(c[1].message, "s.cpp:11\nExpected \"a\" < b & c");
  EXPECT_EQ(c[2].outcome, Outcome::skipped);
  EXPECT_EQ(c[2].message, "s.cpp:12\nnot here");
  // A disabled case has no "skipped" element; its "notrun" status is enough to count it as
  // skipped.
  EXPECT_EQ(c[3].outcome, Outcome::skipped);
  // The suite comes from the case's classname; the enclosing testsuite is named "Sample".
  EXPECT_EQ(c[4].suite, "Other/Param");
  EXPECT_EQ(c[4].outcome, Outcome::passed);
}

// The last two texts break off inside a tag and after an open one: a report cut short is an error,
// not a shorter list of cases.
TEST(GoogleTestReport, RefusesWhatIsNoReport) {
  EXPECT_FALSE(readGoogleTestReport("").ok());
  EXPECT_FALSE(readGoogleTestReport("<html></html>").ok());
  EXPECT_FALSE(readGoogleTestReport("<testsuites><testsuite><testcase name=\"a\"").ok());
  EXPECT_FALSE(readGoogleTestReport("<testsuites><testsuite><testcase name=\"a\">").ok());
}

// A problem or a missing report adds a failed case named after the program, unless the report
// already holds a failure that accounts for it. So "exit status 1" beside a failed case stays at 1
// failed, while "exit status 3" beside one passed case gives 1 passed and 1 failed. With both a
// problem and no report, the message joins them with "; ".
TEST(ProgramResult, AFailedEndWithoutAFailedCaseIsOneFailureMore) {
  auto cases = readGoogleTestReport(kReport).value;
  std::vector<CaseResult> passing = {cases[0]};
  struct Case {
    const char* what;
    Result<std::vector<CaseResult>> report;
    std::string problem;
    int passed, failed;
    std::string says;
  };
  for (const Case& c :
       {Case{"clean end", passing, "", 1, 0, ""},
        Case{"exit status with a failed case", cases, "exit status 1", 2, 1, ""},
        Case{"exit status alone", passing, "exit status 3", 1, 1, "exit status 3"},
        Case{"killed, no report", Error::msg("no report"), "killed", 0, 1, "killed; no report"},
        Case{"no report", Error::msg("no report"), "", 0, 1, "no report"}}) {
    const ProgramResult p = programResult("prog", c.report, c.problem);
    const Tally t = tally({p});
    EXPECT_EQ(t.passed, c.passed) << c.what;
    EXPECT_EQ(t.failed, c.failed) << c.what;
    // An empty text means that no case is added, so there is no last case to compare.
    if (!c.says.empty()) {
      ASSERT_FALSE(p.cases.empty());
      EXPECT_EQ(p.cases.back().name, "prog") << c.what;
      EXPECT_EQ(p.cases.back().message, c.says) << c.what;
    }
  }
}

TEST(JUnitReport, OneSuitePerProgramEscapedAndTheLastLineCountsAll) {
  std::vector<ProgramResult> all = {
      programResult("a_wintests", readGoogleTestReport(kReport), "exit status 1"),
      programResult("b & <c>", Error::msg("no report"), "")};
  const std::string xml = junitXml(all);
  // The first program brings 5 cases and the second, without a report, its one added failure: 6
  // tests, 2 failures. The 2 skipped are the skipped case and the disabled one.
  EXPECT_NE(xml.find("<testsuites tests=\"6\" failures=\"2\" skipped=\"2\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<testsuite name=\"a_wintests\" tests=\"5\" failures=\"1\" skipped=\"2\""),
            std::string::npos);
  EXPECT_NE(xml.find("<testcase classname=\"Sample\" name=\"Passes\" time=\"0.002\"/>"), std::string::npos);
  // The line end is written as "&#10;" because an XML reader turns a raw one in an attribute into
  // a space.
  EXPECT_NE(xml.find("<failure message=\"s.cpp:11&#10;Expected &quot;a&quot; &lt; b &amp; c\"/>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<skipped message=\"s.cpp:12&#10;not here\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<testsuite name=\"b &amp; &lt;c&gt;\""), std::string::npos);
  EXPECT_EQ(summaryLine(tally(all)), "2 passed, 2 failed, 2 skipped");
}

}  // namespace
}  // namespace darvia::kit
