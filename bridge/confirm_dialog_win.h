#pragma once
// The one box that decides whether an installer in doubt runs: a task dialog of this elevated
// program, owned by its window, on the window's UI thread.
#include <string>

#include "core/clock.h"

namespace darvia {

// The dialog's caption.
inline constexpr const wchar_t* kConfirmCaption = L"Darvia \u00b7 Conferma installazione";
// Its two buttons' ids (those of Yes and No).
inline constexpr int kConfirmRun = 6;
inline constexpr int kConfirmStop = 7;

// Asks, with a warning icon, the first paragraph of `text` as the question and the rest as its
// explanation, and the buttons "Installa comunque" and "Interrompi" (the default; also Esc and the
// close button). "Installa comunque" has no keyboard shortcut and is enabled only once the dialog
// has been the foreground window for a moment without a break (bridge/foreground_gate.h), again
// after every return to the foreground. True only when the user chose it. Call on the UI thread of
// `owner` (an HWND; may be null); false when the dialog cannot be shown.
bool confirmDialog(void* owner, const std::string& text, Clock& clock);

}  // namespace darvia
