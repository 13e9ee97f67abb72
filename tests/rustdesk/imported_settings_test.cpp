// What RustDesk's installer copied from the administrator's own RustDesk2.toml into the service's
// goes; every other line stays as it was.
#include "rustdesk/imported_settings.h"

#include <gtest/gtest.h>

#include "rustdesk/service_config.h"

namespace darvia {
namespace {

using Names = std::vector<std::string>;

// One text and what the editor keeps of it and names as removed.
struct EditCase {
  const char* name;
  std::string text;
  std::string kept;
  Names removed;
};

void expectEdits(ImportedSettings (*edit)(std::string_view), const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    const ImportedSettings out = edit(c.text);
    EXPECT_EQ(out.kept, c.kept) << c.name;
    EXPECT_EQ(out.removed, c.removed) << c.name;
  }
}

// As RustDesk 1.4.9 writes it after importing a profile that steers everything: scalars, then
// [socks], then [options] (keys with dashes or digits first are quoted).
const std::string kImported =
    "rendezvous_server = 'altro.server.example:21116'\n"
    "nat_type = 1\n"
    "serial = 3\n"
    "unlock_pin = '00abc'\n"
    "trusted_devices = '00def'\n"
    "\n"
    "[socks]\n"
    "proxy = 'proxy.example:1080'\n"
    "username = 'u'\n"
    "password = 'p'\n"
    "\n"
    "[options]\n"
    "whitelist = '10.9.9.9'\n"
    "'id-whitelist' = '999999999'\n"
    "'2fa' = 'JBSWY3DPEHPK3PXP'\n"
    "'approve-mode' = 'click'\n"
    "'stop-service' = 'Y'\n"
    "'custom-rendezvous-server' = 'altro.server.example'\n";

TEST(WithoutImportedSettings, SteeringGoesTheNetworkMeasureStays) {
  const ImportedSettings out = withoutImportedSettings(kImported);
  EXPECT_EQ(out.kept, "nat_type = 1\n\n");
  EXPECT_EQ(out.removed, (Names{"rendezvous_server", "serial", "unlock_pin", "trusted_devices", "socks",
                                "options.2fa", "options.approve-mode", "options.custom-rendezvous-server",
                                "options.id-whitelist", "options.stop-service", "options.whitelist"}));
  // RustDesk reads what is left as holding no options.
  const Result<TomlStrings> options = tomlStrings(out.kept, "options");
  ASSERT_TRUE(options.ok());
  EXPECT_TRUE(options.value.empty());
}

TEST(WithoutImportedSettings, OtherShapes) {
  expectEdits(
      withoutImportedSettings,
      {
          {"nothing imported: unchanged", "nat_type = 2\n", "nat_type = 2\n", {}},
          {"empty", "", "", {}},
          {"no options table",
           "nat_type = 2\nrendezvous_server = 'x:21116'\n",
           "nat_type = 2\n",
           {"rendezvous_server"}},
          {"options last, no final line break",
           "nat_type = 0\n[options]\n'direct-server' = 'Y'",
           "nat_type = 0\n",
           {"options.direct-server"}},
          {"a table after options is kept",
           "[options]\nwhitelist = 'a'\n\n[other]\nkeep = 1\n",
           "[other]\nkeep = 1\n",
           {"options.whitelist"}},
          {"quoted table headers",
           "[\"options\"]\n'direct-access-port' = '21999'\n[ 'socks' ]\nproxy = 'p'\n",
           "",
           {"socks", "options.direct-access-port"}},
          {"dotted and inline at the top",
           "options.whitelist = 'a'\n'options'.'2fa' = 'b'\nsocks = { proxy = 'p' }\nnat_type = 1\n",
           "nat_type = 1\n",
           {"socks", "options.2fa", "options.whitelist"}},
          {"Windows line breaks",
           "nat_type = 1\r\n[options]\r\nwhitelist = 'a'\r\n",
           "nat_type = 1\r\n",
           {"options.whitelist"}},
          // A key of a dropped name inside a table that stays is that table's own.
          {"same name in another table", "[other]\nserial = 1\n", "[other]\nserial = 1\n", {}},
          {"a name that only begins like one",
           "optionsx = 1\nserials = 2\n",
           "optionsx = 1\nserials = 2\n",
           {}},
          // A multi-line value holding a table header: the line edit would keep what follows it, so
          // nothing of the file is kept.
          {"multi-line value that looks like a header",
           "nat_type = 1\n[options]\nnote = '''\n[other]\n'''\nwhitelist = 'a'\n",
           "",
           {"*"}},
          {"not TOML", "[options\nwhitelist = 'a'\n", "", {"*"}},
          // A header with a comment, which the line edit does not take for the table's: the
          // final reading finds the options still there, and nothing of the file is kept.
          {"a header with a comment", "nat_type = 1\n[options] # nota\nwhitelist = '10.9.9.9'\n", "", {"*"}},
      });
}

// The administrator's RustDesk.toml as RustDesk's import stores it in the service (toml 0.7,
// to_string_pretty): the ID, the permanent password's salted hash, the key pair over several lines,
// the acceptance marks.
const std::string kImportedMain =
    "enc_id = '00abcdefgh'\n"
    "password = '01hashhashhash'\n"
    "salt = 'saltsalt'\n"
    "key_pair = [\n"
    "    [\n"
    "    1,\n"
    "    2,\n"
    "],\n"
    "    [3],\n"
    "]\n"
    "key_confirmed = true\n"
    "\n"
    "[keys_confirmed]\n"
    "password = true\n";

TEST(WithoutImportedPassword, PasswordAndSaltGoTheIdentityStays) {
  const ImportedSettings out = withoutImportedPassword(kImportedMain);
  EXPECT_EQ(out.kept,
            "enc_id = '00abcdefgh'\nkey_pair = [\n    [\n    1,\n    2,\n],\n    [3],\n]\n"
            "key_confirmed = true\n\n[keys_confirmed]\npassword = true\n");
  EXPECT_EQ(out.removed, (Names{"password", "salt"}));
  const Result<TomlStrings> top = tomlStrings(out.kept, "");
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(top.value.count("password"), 0u);
  EXPECT_EQ(top.value.at("enc_id"), "00abcdefgh");
}

TEST(WithoutImportedPassword, OtherShapes) {
  expectEdits(withoutImportedPassword,
              {
                  {"no password: unchanged",
                   "id = '1'\nkey_confirmed = false\n",
                   "id = '1'\nkey_confirmed = false\n",
                   {}},
                  {"empty", "", "", {}},
                  {"empty password still goes", "id = '1'\npassword = ''\n", "id = '1'\n", {"password"}},
                  {"salt alone", "salt = 'x'\nid = '1'\n", "id = '1'\n", {"salt"}},
                  {"quoted keys, double quotes, no final line break",
                   "'password' = \"00enc\"\n\"salt\" = 'x'",
                   "",
                   {"password", "salt"}},
                  {"Windows line breaks", "id = '1'\r\npassword = 'p'\r\n", "id = '1'\r\n", {"password"}},
                  // Only the top level is the account's: a server named "password" in a table stays.
                  {"same name in a table",
                   "[keys_confirmed]\npassword = true\nsalt = false\n",
                   "[keys_confirmed]\npassword = true\nsalt = false\n",
                   {}},
                  {"a name that only begins like one",
                   "passwords = 1\nsalty = 2\n",
                   "passwords = 1\nsalty = 2\n",
                   {}},
                  // The line edit would leave the value's other lines: nothing of the file is kept.
                  {"multi-line password", "id = '1'\npassword = '''\npassword = 'p'\n'''\n", "", {"*"}},
                  {"not TOML", "id = '1\npassword = 'p'\n", "", {"*"}},
              });
}

}  // namespace
}  // namespace darvia
