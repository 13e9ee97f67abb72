// RustDesk's refusals are recognised wherever they stand in a command's output.
#include "rustdesk/refusals.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

TEST(RefusalMessage, EachRefusalAnywhereNothingElse) {
  const std::string notInstalled =
      "RustDesk non si considera installato su questo computer e rifiuta le impostazioni. Disinstalla "
      "RustDesk "
      "e avvia di nuovo questo programma.";
  const std::string disabled =
      "Le impostazioni di RustDesk sono bloccate su questo computer. Chiedi a chi gestisce il PC di "
      "sbloccarle e "
      "riprova.";
  EXPECT_EQ(refusalMessage("Installation and administrative privileges required!"), notInstalled);
  // The refusal stands after a log line and before a line break, so refusalMessage has to search
  // within the output; comparing the whole text would miss it.
  EXPECT_EQ(refusalMessage("[2027-01-02] INFO ...\nInstallation and administrative privileges required!\r\n"),
            notInstalled);
  EXPECT_EQ(refusalMessage("Settings are disabled!"), disabled);
  EXPECT_EQ(refusalMessage(""), "");
  EXPECT_EQ(refusalMessage("Done!"), "");
  // This output opens with the same three words as the disabled-password refusal below, yet gives
  // the empty string, the answer for no refusal. Matching on "Changing permanent password" alone
  // would turn the daemon's rejection into the wrong advice.
  EXPECT_EQ(refusalMessage("Changing permanent password was rejected by daemon"), "");
  EXPECT_EQ(refusalMessage("settings are disabled"), "");  // RustDesk's exact words only
  EXPECT_EQ(
      refusalMessage("Changing permanent password is disabled!\n"),
      "RustDesk su questo computer non permette di cambiare la password permanente. Chiedi a chi gestisce "
      "il PC di consentirlo e riprova.");
}

}  // namespace
}  // namespace darvia
