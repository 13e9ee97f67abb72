#pragma once
// The page messages and log lines of the parts of a run that go well on the rig's default machine,
// so that each test case spells out only where it differs.
#include <string>
#include <vector>

#include "tests/support/installation_rig.h"

namespace darvia::testing {

inline const std::string kPassword = "Kp7mQx2RtZ9wHc4NbVe3";
inline const std::string kVerified =
    "configurazione verificata in "
    "C:\\Windows\\ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml";
// The server binding set option by option on a service that holds none of it.
inline const std::vector<std::string> kBindingLog = {
    "nel servizio custom-rendezvous-server=\"\": imposto \"rd.test.example\"",
    "nel servizio relay-server=\"\": imposto \"rd.test.example\"",
    "key diversa da quella del server: la imposto", "api-server=\"\": lo imposto"};
inline std::vector<std::string> bound(std::vector<std::string> rest) {
  std::vector<std::string> all = kBindingLog;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}
inline const std::string kRegistered =
    "server Darvia: registrazione confermata (key_confirmed e keys_confirmed.\"rd\" = true)";
inline const std::string kSetPermanent =
    "nel servizio verification-method=\"\": imposto \"use-permanent-password\"";

inline Msgs skippedInstall() {
  return {stepMsg("prep", "skip", "RustDesk è già presente su questo computer"),
          stepMsg("verify", "skip", "Non serve"), stepMsg("install", "skip", "Non serve")};
}
inline Msgs localPrep() {
  return {stepMsg("prep", "active", "Cerco il programma ufficiale"),
          stepMsg("prep", "done", "Dalla chiavetta: rustdesk-1.4.0-x86_64.msi")};
}
inline Msgs verified(const std::string& detail = "Firma valida · Purslane Ltd") {
  return {stepMsg("verify", "active", "Controllo la firma digitale"), stepMsg("verify", "done", detail)};
}
inline Msgs installed() {
  return {stepMsg("install", "active", "Installazione in corso, circa un minuto"),
          stepMsg("install", "done", "RustDesk installato")};
}
inline Msgs serviceDone() {
  return {stepMsg("service", "active", "Avvio automatico con Windows"),
          stepMsg("service", "done", "Attivo anche dopo un riavvio")};
}
inline Msgs serverDone(const std::string& detail = "rd.test.example · verificato") {
  return {stepMsg("server", "active", "Collego RustDesk a rd.test.example"),
          stepMsg("server", "done", detail)};
}
inline Msgs passwordDone() {
  return {stepMsg("password", "active", "Genero una password unica"),
          stepMsg("password", "active", "Disattivo il codice monouso"),
          stepMsg("password", "done", "20 caratteri casuali · codice monouso disattivato")};
}
inline Msgs finalDone(const std::string& pc = "PC-UFFICIO") {
  return {stepMsg("final", "active", "Ultimo controllo"),
          stepMsg("final", "active", "Attendo la conferma del server Darvia"),
          stepMsg("final", "done", "Tutto pronto"), doneMsg("123456789", kPassword, pc)};
}
inline Msgs configured() {
  return cat<PageMessage>({serviceDone(), serverDone(), passwordDone(), finalDone()});
}

// Log lines of the configuration phase on a RustDesk service not yet bound to the server.
inline std::vector<std::string> configuredLog() {
  return bound({kVerified, kSetPermanent, kRegistered, "completato: ID 123456789 su PC-UFFICIO"});
}

}  // namespace darvia::testing
