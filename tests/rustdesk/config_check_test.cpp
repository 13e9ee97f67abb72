/*
 * Checks, on in-memory option tables alone, how a RustDesk configuration is judged against the
 * expected server. optionsToFix turns a table into the settings still to be made, lockouts picks
 * out the options that can refuse a technician, and tomlStrings produces such tables from file
 * text. The first two tests start from the table of a correctly bound machine and alter an entry
 * or two per case, so a failure points to the altered option.
 */
#include "rustdesk/config_check.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

const ServerBinding kServer{"rd.example.it",
                            "OeVuKk5nlHiXp+APNn0Y3pC1Iwpwn44JGqrQCsWqmBw=", "https://api.rd.example.it"};

// The baseline that needs no fix: both the rendezvous and the relay server carry the host. An
// entry added here reaches nearly every case below.
TomlStrings bound() {
  return {{"custom-rendezvous-server", "rd.example.it"},
          {"relay-server", "rd.example.it"},
          {"key", kServer.key},
          {"api-server", kServer.api}};
}

// The table is taken by value, so the caller's stays intact and calls can be nested. An existing
// entry is overwritten, a new one added.
TomlStrings with(TomlStrings options, const std::string& name, const std::string& value) {
  options[name] = value;
  return options;
}

// Removes the entry altogether, unlike with(..., ""), which keeps the name with an empty value.
TomlStrings without(TomlStrings options, const std::string& name) {
  options.erase(name);
  return options;
}

// A server option matches as the bare host or as host, colon and numeric port:
// "rd.example.it:21116" passes, while "rd.example.it:" and "rd.example.it:x" are set again.
TEST(OptionsToFix, OnlyWhatDiffersIsSet) {
  struct Case {
    const char* name;
    TomlStrings options;
    bool permanentPassword;
    // Compared as a vector, so the order of the fixes counts too. An empty value is itself a fix,
    // as for "approve-mode" and "stop-service".
    std::vector<OptionFix> want;
  } cases[] = {
      {"bound", bound(), false, {}},
      {"bound with a port",
       with(with(bound(), "custom-rendezvous-server", "rd.example.it:21116"), "relay-server",
            "rd.example.it:21117"),
       false,
       {}},
      {"nothing at all",
       {},
       false,
       {{"custom-rendezvous-server", kServer.host},
        {"relay-server", kServer.host},
        {"key", kServer.key},
        {"api-server", kServer.api}}},
      // The API address names the host too: only the option itself counts.
      {"rendezvous server missing",
       without(bound(), "custom-rendezvous-server"),
       false,
       {{"custom-rendezvous-server", kServer.host}}},
      {"another host that begins alike",
       with(bound(), "relay-server", "rd.example.it.evil:21117"),
       false,
       {{"relay-server", kServer.host}}},
      {"a colon with no port",
       with(bound(), "custom-rendezvous-server", "rd.example.it:"),
       false,
       {{"custom-rendezvous-server", kServer.host}}},
      {"a port that is no number",
       with(bound(), "relay-server", "rd.example.it:x"),
       false,
       {{"relay-server", kServer.host}}},
      {"public server's key", with(bound(), "key", ""), false, {{"key", kServer.key}}},
      {"click approval refuses passwords",
       with(bound(), "approve-mode", "click"),
       false,
       {{"approve-mode", ""}}},
      {"password approval is fine", with(bound(), "approve-mode", "password"), false, {}},
      {"stopped service", with(bound(), "stop-service", "Y"), false, {{"stop-service", ""}}},
      {"one-time codes still on", bound(), true, {{"verification-method", kPermanentPassword}}},
      {"permanent password only", with(bound(), "verification-method", kPermanentPassword), true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(optionsToFix(c.options, kServer, c.permanentPassword), c.want) << c.name;
  }
}

// The customer's options that may keep the technician out are told, in a fixed order; their
// harmless values are not.
TEST(Lockouts, NamedWithTheirReason) {
  struct Case {
    TomlStrings options;
    std::string names;
    // Reasons run parallel to names: whitelist comes before 2fa in both, although the case adds
    // 2fa first.
    std::string why;
  } cases[] = {
      {bound(), "", ""},
      {with(with(with(bound(), "access-mode", "full"), "allow-only-conn-window-open", "N"), "whitelist", ""),
       "", ""},
      {with(with(bound(), "2fa", "JBSWY3DPEHPK3PXP"), "whitelist", "10.9.9.9"), "whitelist, 2fa",
       "indirizzi consentiti, doppia verifica"},
      {with(with(bound(), "allow-only-conn-window-open", "Y"), "access-mode", "view"),
       "allow-only-conn-window-open, access-mode", "solo a finestra aperta, permessi limitati"},
      {with(bound(), "access-mode", "custom"), "access-mode", "permessi limitati"},
  };
  for (const Case& c : cases) {
    // Filled by the call, so it is checked afterwards; a fresh string per case keeps earlier names
    // out.
    std::string names;
    EXPECT_EQ(lockouts(c.options, names), c.why) << c.names;
    EXPECT_EQ(names, c.names);
  }
}

TEST(TomlStrings, BothQuoteStylesAndOtherTablesLeftOut) {
  const std::string text =
      "rendezvous_server = 'rd.example.it:21116'\n"
      "nat_type = 1\n"
      "key_confirmed = true\n"
      "ratio = 1.5\n\n"
      "[options]\n"
      "custom-rendezvous-server = 'rd.example.it'\n"
      "key = \"OeVuKk5n\\\"lHiX\"\n"
      "api-server = '''https://api.rd.example.it'''\n";
  // An empty table name selects the keys above the first header. Integers and booleans come back
  // as their text, while the fractional "ratio" is left out.
  auto top = tomlStrings(text, "");
  ASSERT_TRUE(top.ok()) << top.err.message();
  EXPECT_EQ(top.value,
            (TomlStrings{
                {"rendezvous_server", "rd.example.it:21116"}, {"nat_type", "1"}, {"key_confirmed", "true"}}));
  auto options = tomlStrings(text, "options");
  ASSERT_TRUE(options.ok()) << options.err.message();
  EXPECT_EQ(options.value, (TomlStrings{{"custom-rendezvous-server", "rd.example.it"},
                                        {"key", "OeVuKk5n\"lHiX"},
                                        {"api-server", "https://api.rd.example.it"}}));
  // TOML's single-quoted strings have no escapes, so a doubled quote is an error, not an
  // apostrophe.
  EXPECT_FALSE(tomlStrings("approve-mode = 'it''s'\n", "").ok());
  // An absent table is a success with no entries, distinct from text that fails to parse.
  auto missing = tomlStrings("id = '123456789'\n", "options");
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing.value.empty());
  EXPECT_FALSE(tomlStrings("key = 'unterminated\n", "").ok());
}

}  // namespace
}  // namespace darvia
