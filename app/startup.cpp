#include "app/startup.h"

#include "core/text.h"

namespace darvia {

std::string notElevatedText() {
  return "Questo programma deve essere avviato come amministratore.\n"
         "\n"
         "Tasto destro sul file → Esegui come amministratore.";
}

std::string noWebViewText() {
  return "Su questo computer manca il componente Microsoft Edge WebView2, necessario per la finestra di "
         "installazione.\n"
         "\n"
         "Installalo da: https://go.microsoft.com/fwlink/p/?LinkId=2124703\n"
         "poi riavvia questo programma.";
}

int runProgram(const StartupEnv& env) {
  if (!env.elevated()) {
    env.messageBox(notElevatedText(), kBoxWarning);
    return 0;
  }
  // A second copy leaves everything to the first: no log line, no window, no folder.
  if (env.firstInstance && !env.firstInstance()) return 0;
  env.log.open();

  // The browser engine creates the folder itself. Without a temporary folder the engine picks
  // its own place and nothing is removed at the end (a relative path would name a folder in
  // whatever the current directory is).
  auto temp = env.sys.tempDir();
  const std::string dataFolder =
      temp.ok() && !temp.value.empty() ? joinPath({temp.value, kDataFolderName}) : std::string();

  Window* view = env.createWindow(dataFolder);
  if (view == nullptr) {
    env.log.logf("WebView2 non disponibile");
    env.messageBox(noWebViewText(), kBoxError);
    env.log.close();
    return 0;
  }

  env.fitWindow(*view, kContentWidth, kContentHeight);
  env.bindHostFunctions(*view);
  view->setHtml(env.page());
  view->run();

  env.forgetPassword();
  if (!dataFolder.empty()) (void)env.sys.removeTree(dataFolder);  // whatever is left stays
  env.log.logf("chiusura");
  view->destroy();
  env.log.close();
  return 0;
}

}  // namespace darvia
