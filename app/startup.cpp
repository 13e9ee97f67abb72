#include "app/startup.h"

#include "core/number_text.h"
#include "platform/engine_trouble.h"

namespace darvia {

std::string dataFolderName(unsigned long session) {
  return std::string(kDataFolderName) + "-" + std::to_string(session);
}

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

std::string blockedInstanceText() {
  return "Questo programma risulta già avviato, ma la sua finestra non si trova.\n"
         "\n"
         "Chiudi le altre copie aperte oppure riavvia il computer, poi riprova.";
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
  return "0x" + hexPadded(static_cast<std::uint32_t>(*code), 8, true);
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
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

std::string engineNoAnswerText(const Error& failure) {
  return "Il componente Microsoft Edge WebView2 non ha risposto mentre si avviava: la finestra di "
         "installazione non si è potuta aprire.\n"
         "\n" +
         failure.message() + " (codice " + codeText(failure) +
         ")\n"
         "\n"
         "Riavvia il computer e avvia di nuovo questo programma. Se si ripete, reinstalla il componente da: "
         "https://go.microsoft.com/fwlink/p/?LinkId=2124703 (tasto destro sul file scaricato → Esegui come "
         "amministratore).";
}

std::string perUserRuntimeText() {
  return "Il componente Microsoft Edge WebView2 è installato solo per il tuo utente: questo programma, "
         "avviato come amministratore, può usare solo quello installato per tutto il computer.\n"
         "\n"
         "Scarica il programma di installazione da: https://go.microsoft.com/fwlink/p/?LinkId=2124703\n"
         "poi tasto destro sul file scaricato → Esegui come amministratore. In alternativa usa il programma "
         "di installazione offline per tutto il computer (Evergreen Standalone Installer, x64) da "
         "https://developer.microsoft.com/microsoft-edge/webview2/\n"
         "Poi riavvia questo programma.";
}

std::string incompatibleEngineText(const Error& failure) {
  return "Il componente Microsoft Edge WebView2 installato su questo computer non è compatibile con questo "
         "programma.\n"
         "\n" +
         failure.message() + " (codice " + codeText(failure) +
         ")\n"
         "\n"
         "Aggiornare WebView2 non basta: chiedi a chi ti ha dato questo programma una versione aggiornata, "
         "indicando il messaggio qui sopra.";
}

std::string dataFolderFailedText(const Error& failure) {
  return "Non è stato possibile preparare la cartella dei dati della finestra di installazione.\n"
         "\n" +
         failure.message() + " (codice " + codeText(failure) +
         ")\n"
         "\n"
         "Riavvia questo programma; se l'errore si ripete, riavvia il computer.";
}

int runProgram(const StartupEnv& env) {
  if (!env.elevated()) {
    env.messageBox(notElevatedText(), kBoxWarning);
    return 0;
  }
  // A second copy leaves everything to the first: no log line, no window, no folder. When the
  // claim is taken and no copy of ours shows, the user is told rather than left with nothing.
  switch (env.firstInstance ? env.firstInstance() : InstanceClaim::First) {
    case InstanceClaim::First:
      break;
    case InstanceClaim::OtherCopyShown:
      return 0;
    case InstanceClaim::Blocked:
      env.messageBox(blockedInstanceText(), kBoxWarning);
      return 0;
  }
  env.log.open();

  // The browser never uses a folder someone else prepared, nor one reached through a link.
  auto prepared = env.freshDataFolder();
  if (prepared.err) {
    env.log.logf("cartella dati del browser non preparata (codice %s): %s", codeText(prepared.err),
                 prepared.err);
    env.messageBox(dataFolderFailedText(prepared.err), kBoxError);
    env.log.close();
    return 0;
  }
  const std::string dataFolder = prepared.value.path;
  env.log.logf("cartella dati del browser %s, aperta a %s", dataFolder, prepared.value.grantedTo);

  // At every end after this point the folder goes, never followed through a link; what cannot go
  // is noted.
  const auto removeDataFolder = [&] {
    if (dataFolder.empty()) return;
    if (Error left = env.removeDataFolder()) env.log.logf("cartella dati del browser non rimossa: %s", left);
  };

  // Any program of the user can set these for the next start; the engine must not see them.
  const std::vector<std::string> overrides = env.clearEngineOverrides();
  if (!overrides.empty()) env.log.logf("variabili di WebView2 ignorate e rimosse: %s", joinNames(overrides));

  auto created = env.createWindow(dataFolder);
  const auto trouble = windowsCodeOf(created.err);
  if (trouble == kRuntimeForUserOnly || trouble == kEngineIncompatible) {
    // A runtime is there, but none this program can start: as good as none, and the user learns what
    // would help.
    env.log.logf("WebView2 non disponibile: %s", created.err.message());
    removeDataFolder();
    env.messageBox(
        trouble == kRuntimeForUserOnly ? perUserRuntimeText() : incompatibleEngineText(created.err),
        kBoxError);
    env.log.close();
    return 0;
  }
  if (created.err) {
    env.log.logf("avvio di WebView2 non riuscito (codice %s): %s", codeText(created.err),
                 created.err.message());
    removeDataFolder();
    env.messageBox(
        trouble == kEngineNoAnswer ? engineNoAnswerText(created.err) : engineFailedText(created.err),
        kBoxError);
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
  // A new text size while the program runs: the window grows or shrinks with it.
  view->whenTextScaleChanged([fit = env.fitWindow, view] { fit(*view, kContentWidth, kContentHeight); });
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
