#include "bridge/launcher_win.h"

#include <windows.h>

#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "bridge/launcher.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/known_folder_win.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"

namespace darvia {

std::wstring notepadProgram() {
  auto dir = win::system32Folder();
  // With no folder the task below passes on an empty one, and ShellLauncher goes straight to
  // telling the path.
  if (!dir.ok()) return {};
  return dir.value + L"\\notepad.exe";
}

namespace {

using Microsoft::WRL::ComPtr;

// A BSTR of its own, from oleaut32.dll in the system folder.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) {
    // Looked up once for the process. When the function is missing, text_ stays null, which
    // execute reports as an allocation failure.
    static const auto alloc = win::systemProc<decltype(&::SysAllocString)>(L"oleaut32.dll", "SysAllocString");
    if (alloc != nullptr) text_ = alloc(text.c_str());
  }
  ~Bstr() {
    static const auto release = win::systemProc<decltype(&::SysFreeString)>(L"oleaut32.dll", "SysFreeString");
    if (text_ != nullptr && release != nullptr) release(text_);
  }
  // A copy would free the same string a second time.
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }
  // Lends the string without giving it away: the VARIANT must not be cleared with VariantClear,
  // and this object must outlive every use of it.
  VARIANT variant() const {
    VARIANT v{};
    v.vt = VT_BSTR;
    v.bstrVal = text_;
    return v;
  }

 private:
  BSTR text_ = nullptr;
};

Error failed(const char* what, HRESULT hr) {
  return errorf("%s non riuscito: %w", what, windowsError(static_cast<std::uint32_t>(hr)));
}

// The desktop's shell reached as Microsoft documents for an elevated program that starts something
// as the desktop user: the desktop's window in the shell's window collection, its view, the view's
// automation object and from it the shell's IShellDispatch2::ShellExecute, which runs in Explorer's
// own process with Explorer's (unelevated) token.
class ExplorerShell final : public DesktopShell {
 public:
  Error execute(const std::string& program, const std::string& arguments,
                const std::string& folder) override {
    ComPtr<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows));
    // A call can succeed and still hand back no object. E_POINTER then stands in for its code,
    // since a success code would make no sense in an error; the steps below do the same.
    if (FAILED(hr) || !windows) return failed("CoCreateInstance(ShellWindows)", FAILED(hr) ? hr : E_POINTER);
    VARIANT desktop{};
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT empty{};
    long hwnd = 0;
    ComPtr<IDispatch> found;
    hr = windows->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH, &found);
    // Compared with S_OK and not through FAILED, because S_FALSE (1) means that no desktop window
    // was found and yet counts as success. It is reported as E_FAIL.
    if (hr != S_OK || !found)
      return failed("FindWindowSW(desktop)", hr != S_OK ? (FAILED(hr) ? hr : E_FAIL) : E_POINTER);
    ComPtr<IServiceProvider> provider;
    if (FAILED(hr = found.As(&provider))) return failed("IServiceProvider", hr);
    ComPtr<IShellBrowser> browser;
    hr = provider->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser));
    if (FAILED(hr) || !browser)
      return failed("QueryService(SID_STopLevelBrowser)", FAILED(hr) ? hr : E_POINTER);
    ComPtr<IShellView> view;
    hr = browser->QueryActiveShellView(&view);
    if (FAILED(hr) || !view) return failed("QueryActiveShellView", FAILED(hr) ? hr : E_POINTER);
    ComPtr<IDispatch> background;
    // The background stands for the view itself, not for the items in it; its automation object
    // leads to the shell's application object.
    hr = view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background));
    if (FAILED(hr) || !background) return failed("GetItemObject", FAILED(hr) ? hr : E_POINTER);
    ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(hr = background.As(&folderView))) return failed("IShellFolderViewDual", hr);
    ComPtr<IDispatch> application;
    hr = folderView->get_Application(&application);
    if (FAILED(hr) || !application) return failed("get_Application", FAILED(hr) ? hr : E_POINTER);
    ComPtr<IShellDispatch2> shell;
    if (FAILED(hr = application.As(&shell))) return failed("IShellDispatch2", hr);

    const Bstr file(win::wide(program));
    const Bstr args(win::wide(arguments));
    const Bstr dir(win::wide(folder));
    const Bstr verb(L"open");
    // Null means a failed allocation only: an empty text still gets a non-null BSTR.
    if (file.get() == nullptr || args.get() == nullptr || dir.get() == nullptr || verb.get() == nullptr)
      return failed("SysAllocString", E_OUTOFMEMORY);
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    hr = shell->ShellExecute(file.get(), args.variant(), dir.variant(), verb.variant(), show);
    if (FAILED(hr)) return failed("ShellExecute", hr);
    return {};
  }
};

// COM of its own on the calling task for as long as it lives.
class ComApartment {
 public:
  ComApartment() : com_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(com_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT com_;
};

// Notepad through Explorer, with COM of its own on the calling task.
class ComLauncher final : public Launcher {
 public:
  explicit ComLauncher(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}
  bool openInNotepad(const std::string& path) override {
    const ComApartment com;
    ExplorerShell shell;
    const std::wstring system = notepadProgram();
    const std::string folder =
        system.empty() ? std::string() : win::narrow(system.substr(0, system.find_last_of(L'\\')));
    ShellLauncher launcher(shell, folder, tell_);
    return launcher.openInNotepad(path);
  }

 private:
  std::function<void(const std::string&)> tell_;
};

}  // namespace

// On a task of its own, one at a time: the window's thread never waits for Explorer.
Launcher& realLauncher(std::function<void(const std::string&)> tell) {
  static auto* com = new ComLauncher(tell);
  static auto* launcher = new OneLaunchAtATime(
      *com, [](std::function<void()> task) { return systemClock().spawn(std::move(task)); }, std::move(tell));
  return *launcher;
}

std::unique_ptr<DesktopShell> desktopShell() { return std::make_unique<ExplorerShell>(); }

Error startAsDesktopUser(const std::string& program, const std::string& arguments,
                         const std::string& folder) {
  const ComApartment com;
  return ExplorerShell().execute(program, arguments, folder);
}

}  // namespace darvia
