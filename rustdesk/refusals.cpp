#include "rustdesk/refusals.h"

namespace darvia {

std::string refusalMessage(std::string_view output) {
  if (output.find("Installation and administrative privileges required!") != std::string_view::npos) {
    return "RustDesk non si considera installato su questo computer e rifiuta le impostazioni. "
           "Disinstalla RustDesk e avvia di nuovo questo programma.";
  }
  if (output.find("Settings are disabled!") != std::string_view::npos) {
    return "Le impostazioni di RustDesk sono bloccate su questo computer. Chiedi a chi gestisce il PC di "
           "sbloccarle e riprova.";
  }
  if (output.find("Changing permanent password is disabled!") != std::string_view::npos) {
    return "RustDesk su questo computer non permette di cambiare la password permanente. Chiedi a chi "
           "gestisce il PC di consentirlo e riprova.";
  }
  return {};
}

}  // namespace darvia
