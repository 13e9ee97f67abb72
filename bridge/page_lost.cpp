#include "bridge/page_lost.h"

#include "bridge/host_functions.h"
#include "core/format.h"

namespace darvia {

namespace {

// A missing member reads as empty, so a report that lacks one still gives a message.
std::string member(const PageArg& arg, const char* name) {
  const auto it = arg.find(name);
  return it != arg.end() ? it->second : std::string();
}
}  // namespace

std::string lostPageEndText(const PageUpdate& end) {
  if (end.fn == "done") {
    std::string text = format(
        "La finestra di Darvia Assistenza non si può più mostrare, ma l'installazione è riuscita.\n\n"
        "ID RustDesk: %s\nPassword: %s\n",
        member(end.arg, "id"), member(end.arg, "password"));
    if (const std::string reach = member(end.arg, "reachText"); !reach.empty()) text += "\n" + reach + "\n";
    return text +
           "\nComunica ID e password al tecnico Darvia: chiuso questo messaggio non si potranno più "
           "vedere.\n\n"
           "Sì: copia ID e password negli appunti (esclusi dalla cronologia, cancellati dopo 60 secondi). "
           "No: chiude il messaggio.";
  }
  return format(
      "La finestra di Darvia Assistenza non si può più mostrare e l'installazione non è riuscita.\n\n%s\n\n"
      "Il registro è in %s",
      member(end.arg, "message"), member(end.arg, "log"));
}

std::string lostPageCopyLine(bool copied) {
  return copied ? "Copiati negli appunti: saranno cancellati tra 60 secondi."
                : "Copia non riuscita: gli appunti sono occupati da un altro programma. Riprova.";
}

std::string lostPageIdleText() {
  return "La finestra di Darvia Assistenza non si può più mostrare: il browser integrato si è chiuso e non "
         "riparte. Chiudi il programma e aprilo di nuovo.";
}

std::string lostPageRunningText() {
  return "La finestra di Darvia Assistenza non si può più mostrare: il browser integrato si è chiuso e non "
         "riparte. L'installazione continua: al termine ID e password compariranno in un messaggio. Non "
         "chiudere il programma.";
}

void pageLost(BridgeEnv& env) {
  const auto [ended, question] = env.state.page.redirect([&env](const PageUpdate& end) {
    env.log.logf("pagina non disponibile: l'esito (%s) è mostrato in un messaggio", end.fn);
    if (end.fn == "done" && env.tellWithCopy) {
      env.tellWithCopy(lostPageEndText(end), [&env] { return lostPageCopyLine(dCopy(env, "all")); });
    } else {
      env.tell(lostPageEndText(end));
    }
  });
  if (ended) return;
  if (question) {
    env.log.logf("pagina non disponibile durante una domanda: rispondo di interrompere");
    (void)env.state.questions.answerOpen(false);
    env.state.page.answered();
    return;
  }
  if (env.state.running.load() != 0) {
    env.log.logf("pagina non disponibile: l'installazione continua, l'esito sarà mostrato in un messaggio");
    env.tell(lostPageRunningText());
  } else {
    env.log.logf("pagina non disponibile prima di un'installazione");
    env.tell(lostPageIdleText());
  }
}

}  // namespace darvia
