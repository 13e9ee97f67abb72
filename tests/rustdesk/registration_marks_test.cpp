// Removing the ID server's old acceptance from RustDesk.toml keeps every other line as it was.
#include "rustdesk/registration_marks.h"

#include <gtest/gtest.h>

#include "rustdesk/registration.h"

namespace darvia {
namespace {

// As RustDesk 1.4.9 writes it: top-level keys, then its tables.
const std::string kMainToml =
    "enc_id = '00Qm1vN2Rk'\n"
    "password = ''\n"
    "salt = 'xyzsalt'\n"
    "key_pair = [[1, 2], [3, 4]]\n"
    "key_confirmed = true\n"
    "\n"
    "[keys_confirmed]\n"
    "rd = true\n"
    "'10.0.0.1:21116' = false\n"
    "\n"
    "[options]\n"
    "stop-service = ''\n";

TEST(WithoutRegistrationMarks, OnlyTheMarksGo) {
  EXPECT_EQ(*withoutRegistrationMarks(kMainToml),
            "enc_id = '00Qm1vN2Rk'\n"
            "password = ''\n"
            "salt = 'xyzsalt'\n"
            "key_pair = [[1, 2], [3, 4]]\n"
            "\n"
            "[options]\n"
            "stop-service = ''\n");
  // RustDesk reads what is left as never accepted.
  EXPECT_EQ(registrationIn(*withoutRegistrationMarks(kMainToml), "rd.test.example").state,
            Registration::notConfirmed);
}

TEST(WithoutRegistrationMarks, OtherShapes) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"no marks: unchanged", "enc_id = 'a'\nsalt = 'b'\n", "enc_id = 'a'\nsalt = 'b'\n"},
      {"marks table last, no final line break", "enc_id = 'a'\n[keys_confirmed]\nrd = true",
       "enc_id = 'a'\n"},
      {"inline and dotted at the top",
       "key_confirmed=false\nkeys_confirmed = { rd = true }\nkeys_confirmed.x = true\nid = '1'\n",
       "id = '1'\n"},
      {"Windows line breaks", "enc_id = 'a'\r\nkey_confirmed = true\r\n[keys_confirmed]\r\nrd = true\r\n",
       "enc_id = 'a'\r\n"},
      // A key of that name inside another table is that table's own.
      {"same name in another table", "[options]\nkey_confirmed = 'Y'\n", "[options]\nkey_confirmed = 'Y'\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutRegistrationMarks(c.text), c.want) << c.name;
}

// What the line edit would get wrong is not written at all: a multi-line string holding a line
// like a header, inside the marks' table or one that looks like it; a text that is no TOML.
TEST(WithoutRegistrationMarks, WhatCannotBeProvenIsLeftAlone) {
  for (const std::string& text : {
           std::string("[keys_confirmed]\nrd = true\n[x]\nnote = '''\n[keys_confirmed]\n'''\n"),
           std::string("[keys_confirmed]\nrd = true\nnote = '''\n[other]\n'''\n"),
           std::string("key_confirmed = true\n[other]\nnote = \"\"\"\n[keys_confirmed]\nrd = true\n\"\"\"\n"),
           std::string("key_confirmed = true\n[keys_confirmed\n"),
           // the line edit takes the mark after the string for one of [options]: it would stay
           std::string("note = '''\n[options]\n'''\nkey_confirmed = true\n[keys_confirmed]\nrd = true\n"),
       }) {
    EXPECT_EQ(withoutRegistrationMarks(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace darvia
