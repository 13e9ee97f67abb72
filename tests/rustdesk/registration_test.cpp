// Reading the ID server's acceptance of this PC from the service's RustDesk.toml, as RustDesk
// writes it (single-quoted strings, the server's short name under [keys_confirmed]).
#include "rustdesk/registration.h"

#include <gtest/gtest.h>

#include <string>

namespace darvia {
namespace {

TEST(RegistrationKey, IsTheHostsFirstLabelOrTheWholeAddressForAnIP) {
  const struct {
    const char* host;
    const char* key;
  } cases[] = {
      {"rd.darvia.example", "rd"},
      {"rd.darvia.example:21116", "rd"},
      {"localhost", "localhost:21116"},
      {"localhost:21200", "localhost:21200"},
      {"192.168.1.20", "192.168.1.20:21116"},
      {"10.0.0.5:21116", "10.0.0.5:21116"},
      {"4rd.darvia.example", "4rd"},
      {"99999999999.example", "99999999999"},  // too large for RustDesk's 32-bit number
      // IPv6 addresses get brackets and the port (check_port), then have no dot to cut at.
      {"2001:db8::7", "[2001:db8::7]:21116"},
      {"fe80::1", "[fe80::1]:21116"},
      {"[2001:db8::7]:21200", "[2001:db8::7]:21200"},
      {"::1", "::1"},                    // not an IPv6 address to RustDesk's pattern
      {"::ffff:10.0.0.5", "::ffff:10"},  // nor is one with dots in it
      {"12345:6", "12345:6"},            // more than four hex digits before the colon
  };
  for (const auto& c : cases) EXPECT_EQ(registrationKey(c.host), c.key) << c.host;
}

const char* const kHost = "rd.darvia.example";

// key_confirmed is judged first: unless it is the boolean true the state is notConfirmed, even
// with rd = true in the table. Only then does the host's own entry decide, by being true, false or
// absent; another server's entry does not count.
TEST(RegistrationIn, TellsEachStateOfTheServiceFile) {
  const struct {
    const char* name;
    std::string text;
    Registration state;
  } cases[] = {
      {"registered", "id = '123456789'\nkey_confirmed = true\n\n[keys_confirmed]\nrd = true\n",
       Registration::registered},
      {"registered, double quotes",
       "id = \"123456789\"\nkey_confirmed = true\n[keys_confirmed]\n\"rd\" = true\n",
       Registration::registered},
      {"connected, not accepted", "key_confirmed = true\n[keys_confirmed]\nrd = false\n",
       Registration::hostFalse},
      {"another server only", "key_confirmed = true\n[keys_confirmed]\nrs-ny = true\n",
       Registration::hostMissing},
      {"no table", "key_confirmed = true\n", Registration::hostMissing},
      {"cleared after a refusal", "id = '123456789'\nkey_confirmed = false\n", Registration::notConfirmed},
      {"host true but key not", "key_confirmed = false\n[keys_confirmed]\nrd = true\n",
       Registration::notConfirmed},
      {"never registered", "id = '123456789'\npassword = ''\n", Registration::notConfirmed},
      {"not a boolean", "key_confirmed = 'true'\n[keys_confirmed]\nrd = true\n", Registration::notConfirmed},
      {"not TOML", "key_confirmed = = true\n", Registration::unreadable},
  };
  for (const auto& c : cases) {
    const RegistrationCheck check = registrationIn(c.text, kHost);
    EXPECT_EQ(check.state, c.state) << c.name;
    // The detail must carry text in every state, registered included.
    EXPECT_FALSE(check.detail.empty()) << c.name;
  }
}

TEST(RegistrationIn, AnIPServerIsLookedUpWithItsPort) {
  const std::string text = "key_confirmed = true\n[keys_confirmed]\n'192.168.1.20:21116' = true\n";
  EXPECT_EQ(registrationIn(text, "192.168.1.20").state, Registration::registered);
  EXPECT_EQ(registrationIn(text, "192.168.1.21").state, Registration::hostMissing);
}

}  // namespace
}  // namespace darvia
