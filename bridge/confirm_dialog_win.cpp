#include "bridge/confirm_dialog_win.h"

#include <windows.h>

#include <commctrl.h>

#include "bridge/foreground_gate.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"

namespace darvia {

namespace {

struct DialogState {
  ForegroundGate gate;
};

void enableRun(HWND dialog, bool on) { SendMessageW(dialog, TDM_ENABLE_BUTTON, kConfirmRun, on ? 1 : 0); }

HRESULT CALLBACK onDialog(HWND dialog, UINT note, WPARAM wp, LPARAM, LONG_PTR data) {
  auto& state = *reinterpret_cast<DialogState*>(data);
  switch (note) {
    case TDN_DIALOG_CONSTRUCTED:
    case TDN_CREATED:
      enableRun(dialog, false);
      if (note == TDN_CREATED) SetForegroundWindow(dialog);
      break;
    case TDN_TIMER: {
      const bool was = state.gate.open();
      if (state.gate.look(GetForegroundWindow() == dialog) != was) enableRun(dialog, state.gate.open());
      break;
    }
    case TDN_BUTTON_CLICKED:
      // A click that reaches the button while it is closed (a message sent to the dialog) counts
      // for nothing.
      if (static_cast<int>(wp) == kConfirmRun && !state.gate.open()) return S_FALSE;
      break;
    default:
      break;
  }
  return S_OK;
}

}  // namespace

bool confirmDialog(void* owner, const std::string& text, Clock& clock) {
  // In comctl32 version 6, which the program's manifest asks for.
  static const auto taskDialog =
      win::systemProc<decltype(&::TaskDialogIndirect)>(L"comctl32.dll", "TaskDialogIndirect");
  if (taskDialog == nullptr) return false;
  const std::string::size_type cut = text.find("\n\n");
  const std::wstring question = win::wide(text.substr(0, cut));
  const std::wstring details = cut == std::string::npos ? std::wstring() : win::wide(text.substr(cut + 2));
  // No "&" in the texts: neither button has a keyboard shortcut.
  const TASKDIALOG_BUTTON buttons[] = {{kConfirmRun, L"Installa comunque"}, {kConfirmStop, L"Interrompi"}};
  DialogState state{ForegroundGate(clock)};

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = static_cast<HWND>(owner);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_CALLBACK_TIMER | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = kConfirmCaption;
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = question.c_str();
  config.pszContent = details.empty() ? nullptr : details.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = kConfirmStop;
  config.pfCallback = onDialog;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&state);
  int chosen = 0;
  if (FAILED(taskDialog(&config, &chosen, nullptr, nullptr))) return false;
  return chosen == kConfirmRun && state.gate.open();
}

}  // namespace darvia
