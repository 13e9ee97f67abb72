#include "app/startup.h"

#include <cstdio>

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

namespace {

// The Windows failure at the end of the chain of wraps, or the failure itself.
Error windowsCause(const Error& failure) {
  for (Error at = failure; at; at = at.cause()) {
    if (at.ownWindowsCode()) return at;
  }
  return failure;
}

std::string codeText(const Error& failure) {
  const auto code = windowsCodeOf(failure);
  if (!code) return "sconosciuto";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(*code));
  return text;
}

}  // namespace

std::string engineFailedText(const Error& failure) {
  return "Il componente Microsoft Edge WebView2 non è riuscito ad avviarsi.\n"
         "\n" +
         windowsCause(failure).message() + " (codice " + codeText(failure) +
         ")\n"
         "\n"
         "Riavvia questo programma; se l'errore si ripete, riavvia il computer.";
}

int runProgram(const StartupEnv& env) {
  if (!env.elevated()) {
    env.messageBox(notElevatedText(), kBoxWarning);
    return 0;
  }
  // A second copy leaves everything to the first: no log line, no window, no folder.
  if (env.firstInstance && !env.firstInstance()) return 0;
  env.log.open();

  // Without a temporary folder the engine picks its own place and nothing is removed at the end (a
  // relative path would name a folder in whatever the current directory is).
  auto temp = env.sys.tempDir();
  const std::string dataFolder =
      temp.ok() && !temp.value.empty() ? joinPath({temp.value, kDataFolderName}) : std::string();
  // The browser never uses a folder someone else prepared, nor one reached through a link.
  Error prepared;
  if (!dataFolder.empty()) prepared = env.freshDataFolder(dataFolder);
  if (prepared) {
    env.log.logf("cartella dati del browser non preparata: %s", prepared);
    env.messageBox(engineFailedText(prepared), kBoxError);
    env.log.close();
    return 1;
  }

  // At every end after this point the folder goes, never followed through a link; what cannot go
  // is noted.
  const auto removeDataFolder = [&] {
    if (dataFolder.empty()) return;
    if (Error left = env.sys.removeTree(dataFolder))
      env.log.logf("cartella dati del browser non rimossa: %s", left);
  };

  auto created = env.createWindow(dataFolder);
  if (created.err) {
    env.log.logf("avvio di WebView2 non riuscito (codice %s): %s", codeText(created.err),
                 created.err.message());
    removeDataFolder();
    env.messageBox(engineFailedText(created.err), kBoxError);
    env.log.close();
    return 1;
  }
  Window* view = created.value;
  if (view == nullptr) {
    env.log.logf("WebView2 non disponibile");
    removeDataFolder();
    env.messageBox(noWebViewText(), kBoxError);
    env.log.close();
    return 0;
  }

  env.fitWindow(*view, kContentWidth, kContentHeight);
  env.bindHostFunctions(*view);
  view->setHtml(env.page());
  view->run();

  env.forgetPassword();
  removeDataFolder();
  env.log.logf("chiusura");
  view->destroy();
  env.log.close();
  return 0;
}

}  // namespace darvia
