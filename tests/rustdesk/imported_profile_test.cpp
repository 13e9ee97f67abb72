// After RustDesk's installer: the administrator's imported settings and password leave both of the
// service's files, each written whole, read back, and not kept unless it reads back as written.
#include "rustdesk/imported_profile.h"

#include <gtest/gtest.h>

#include <functional>

#include "rustdesk/service_config.h"
#include "tests/rustdesk/rd_test_env.h"

namespace darvia {
namespace {

const std::string kFolder = serviceConfigFolder("C:\\Windows");
const std::string kMain = kFolder + "\\RustDesk.toml";
const std::string kOptions = kFolder + "\\RustDesk2.toml";

struct Rig {
  Rig() { current = this; }
  ~Rig() { current = nullptr; }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  LoggedWorld w;
  std::vector<std::string> written;  // paths, in the order written
  // What a write leaves in the file: the content, unless the test says otherwise.
  std::function<std::string(const std::string& content)> lands = [](const std::string& c) { return c; };
  Error refuseWrite;

  // The writer the program is given: a plain function, so it reaches the rig of the running test.
  static Rig* current;
  static Error replace(const std::string& path, std::string_view content) {
    if (current->refuseWrite) return current->refuseWrite;
    current->written.push_back(path);
    current->w.sys.files[path] = current->lands(std::string(content));
    return {};
  }
  Error forget() { return forgetImportedProfile(w.sys, w.log, "C:\\Windows", &Rig::replace); }
};
Rig* Rig::current = nullptr;

TEST(ImportedProfile, BothFilesLoseWhatTheAdministratorBroughtAndTheLogNamesOnlyNames) {
  Rig r;
  r.w.sys.files[kMain] =
      "enc_id = '00id'\npassword = '00segreto'\nsalt = 'salesale'\nkey_confirmed = false\n";
  r.w.sys.files[kOptions] = "nat_type = 1\n[options]\nwhitelist = '10.9.9.9'\n";
  ASSERT_FALSE(r.forget());
  EXPECT_EQ(r.w.sys.files[kMain], "enc_id = '00id'\nkey_confirmed = false\n");
  EXPECT_EQ(r.w.sys.files[kOptions], "nat_type = 1\n");
  const std::vector<std::string> lines = r.w.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "impostazioni copiate dal profilo dell'amministratore tolte da " + kOptions +
                          ": \"options.whitelist\"");
  EXPECT_EQ(lines[1], "impostazioni copiate dal profilo dell'amministratore tolte da " + kMain +
                          ": \"password\", \"salt\"");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("segreto"), std::string::npos) << line;
    EXPECT_EQ(line.find("salesale"), std::string::npos) << line;
  }
}

TEST(ImportedProfile, NothingImportedWritesNothing) {
  Rig r;
  r.w.sys.files[kMain] = "enc_id = '00id'\n";
  ASSERT_FALSE(r.forget());  // RustDesk2.toml missing: nothing imported there
  EXPECT_TRUE(r.written.empty());
  EXPECT_EQ(r.w.sys.files[kMain], "enc_id = '00id'\n");
}

// Another writer, or a file system that keeps something else: the result is not kept, RustDesk's
// defaults are (its ID made anew), and the log says so.
TEST(ImportedProfile, FileThatDoesNotReadBackAsWrittenIsEmptied) {
  Rig r;
  r.w.sys.files[kMain] = "enc_id = '00id'\npassword = '00segreto'\n";
  r.lands = [](const std::string& c) { return c.empty() ? c : c + "password = '00segreto'\n"; };
  ASSERT_FALSE(r.forget());
  EXPECT_EQ(r.w.sys.files[kMain], "");
  EXPECT_EQ(r.written.size(), 2u);
  const std::vector<std::string> lines = r.w.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "file del servizio non verificato (" + kMain + ": riletto, non è il file scritto): lo svuoto");
  EXPECT_EQ(lines[1], "impostazioni copiate dal profilo dell'amministratore tolte da " + kMain + ": \"*\"");
}

TEST(ImportedProfile, FailuresAreErrorsNamingTheFile) {
  Rig r;
  struct Case {
    const char* name;
    bool unreadable;
    bool refuse;
    bool neverLands;
  } cases[] = {
      {"the file can't be read", true, false, false},
      {"the write is refused", false, true, false},
      {"not even the empty file reads back", false, false, true},
  };
  for (const Case& c : cases) {
    Rig t;
    t.w.sys.files[kMain] = "password = 'p'\nid = '1'\n";
    if (c.unreadable) t.w.sys.unreadable.insert(kMain);
    if (c.refuse) t.refuseWrite = Error::msg("accesso negato");
    if (c.neverLands) t.lands = [](const std::string&) { return std::string("password = 'p'\n"); };
    const Error err = t.forget();
    ASSERT_TRUE(err) << c.name;
    EXPECT_NE(err.message().find(c.refuse ? "accesso negato" : kMain), std::string::npos)
        << c.name << ": " << err.message();
  }
}

// RustDesk's server writes the files whole from memory: after the next start, what was removed
// and is there again is named; what stayed away, or was never removed, is not.
TEST(ImportedProfile, WhatCameBackAfterTheStartIsNamed) {
  Rig r;
  r.w.sys.files[kMain] = "enc_id = '00id'\npassword = '00segreto'\nsalt = 'salesale'\n";
  r.w.sys.files[kOptions] = "nat_type = 1\n[options]\nwhitelist = '10.9.9.9'\n";
  ImportedNames removed;
  ASSERT_FALSE(forgetImportedProfile(r.w.sys, r.w.log, "C:\\Windows", &Rig::replace, &removed));
  EXPECT_EQ(removed.options, std::vector<std::string>{"options.whitelist"});
  EXPECT_EQ(removed.main, (std::vector<std::string>{"password", "salt"}));
  EXPECT_TRUE(importedBack(r.w.sys, "C:\\Windows", removed).empty());

  // A salt the service made itself is not something that came back: it was not removed alone.
  r.w.sys.files[kOptions] = "nat_type = 1\n[options]\nwhitelist = '10.9.9.9'\n'2fa' = 'x'\n";
  r.w.sys.files[kMain] = "enc_id = '00id'\nsalt = 'nuovo'\n";
  removed.main = {"password"};
  EXPECT_EQ(importedBack(r.w.sys, "C:\\Windows", removed),
            std::vector<std::string>{kOptions + ": options.whitelist"});
}

}  // namespace
}  // namespace darvia
