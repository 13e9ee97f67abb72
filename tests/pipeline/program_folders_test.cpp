// Runs on a machine where the program's own folders under ProgramData can't be made (a file or a
// link there that the system won't let us move aside, access refused): the first step that needs
// them fails naming the folder and the system's reason, before anything is installed or any
// RustDesk command runs, and never as RustDesk not answering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

const std::string kFolderError =
    "C:\\ProgramData\\Darvia\\temp non è una cartella e non si lascia spostare: Errore 32: Il file è "
    "utilizzato da un altro processo.";
// The system's reason ends in a full stop; the message does not repeat it.
const std::string kHonest =
    "Non riesco a preparare le cartelle di questo programma: C:\\ProgramData\\Darvia\\temp non è una "
    "cartella e non si lascia spostare: Errore 32: Il file è utilizzato da un altro processo. Elimina o "
    "rinomina quella cartella da amministratore e riprova.";

struct FoldersCase {
  const char* name;
  bool rustDeskInstalled;
  Msgs messages;
  std::vector<std::string> log;
};
void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.name; }

class ProgramFoldersMissing : public ::testing::Test,
                              protected InstallationRig,
                              public ::testing::WithParamInterface<FoldersCase> {};

TEST_P(ProgramFoldersMissing, FailTheFirstStepThatNeedsThemWithTheRealCause) {
  const FoldersCase& c = GetParam();
  if (c.rustDeskInstalled) ops.alreadyInstalled();
  ops.foldersError = Error::msg(kFolderError);
  runToEnd();
  EXPECT_EQ(view.messages(), c.messages);
  EXPECT_EQ(logLines(), c.log);
  EXPECT_EQ(result(), std::make_pair(std::string(), std::string()));
  // Nothing was fetched, installed or asked of RustDesk or its service.
  EXPECT_EQ(ops.callNames(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramFoldersMissing,
    ::testing::Values(
        FoldersCase{"rustDeskToInstall",
                    false,
                    {stepMsg("prep", "active", "Cerco il programma ufficiale"), failMsg("prep", kHonest)},
                    {"RustDesk già installato: false", "ERRORE [prep]: " + kHonest}},
        FoldersCase{"rustDeskPresent",
                    true,
                    cat<PageMessage>({skippedInstall(),
                                      {stepMsg("service", "active", "Avvio automatico con Windows"),
                                       failMsg("service", kHonest)}}),
                    {"RustDesk già installato: true", "ERRORE [service]: " + kHonest}}),
    [](const ::testing::TestParamInfo<FoldersCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia::testing
