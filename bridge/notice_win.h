#pragma once
// Telling and asking the user outside the page: modal message boxes of this (elevated) program,
// with the program's caption. A program of the desktop user, which can script the page, cannot
// send input to them.
#include <functional>
#include <string>

namespace darvia {

// Shows the box (information icon, nothing to click through but OK) and returns when the user has
// closed it.
void noticeBox(const std::string& text);
// Shows the box from a task of its own and returns at once: the window and the run go on.
void showNotice(const std::string& text);

// The caption of the box that asks whether to run an installer in doubt.
inline constexpr const wchar_t* kConfirmCaption = L"Darvia \u00b7 Conferma installazione";
// Asks, in a box owned by `owner` (the program's window, an HWND; may be null), with a warning icon
// and the buttons Yes and No, No being the default: true only when the user chose Yes.
bool confirmBox(void* owner, const std::string& text);

// Shows the text with the buttons Yes (copy: `copy` runs, and the box comes back with the line it
// returns appended) and No (close, the default). Returns when the user has closed it.
void copyOfferBox(const std::string& text, const std::function<std::string()>& copy);
// The same from a task of its own; returns at once.
void showCopyOffer(const std::string& text, std::function<std::string()> copy);

}  // namespace darvia
