#pragma once
// Our own COM objects for WebView2's completion and event handlers: a function wrapped in a
// reference-counted object that implements one handler interface (platform/webview2_abi_win.h).
// QueryInterface answers IUnknown and that interface and nothing else; the object deletes itself
// when the last reference goes. The engine may keep a handler after the host is gone, so a
// function that reaches the host guards itself (see WebViewWindow's liveness token).
#include <windows.h>

#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <type_traits>
#include <utility>

namespace darvia::win {

template <class Interface, class Fn>
class ComHandler final : public Interface {
 public:
  explicit ComHandler(Fn fn) : fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Interface::Iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.fetch_add(1) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(typename Interface::First first,
                                   typename Interface::Second second) override {
    if constexpr (std::is_void_v<decltype(fn_(first, second))>) {
      fn_(first, second);
      return S_OK;
    } else {
      return fn_(first, second);
    }
  }

 private:
  ~ComHandler() = default;  // only Release ends it

  std::atomic<ULONG> refs_{1};
  Fn fn_;
};

// A new handler object for `fn` (called as fn(first, second), returning void or an HRESULT), held
// by the one reference returned.
template <class Interface, class Fn>
Microsoft::WRL::ComPtr<Interface> makeHandler(Fn fn) {
  auto* handler = new ComHandler<Interface, Fn>(std::move(fn));
  Microsoft::WRL::ComPtr<Interface> p(handler);  // a reference of its own (MinGW's Attach would add one too)
  handler->Release();                            // the creation's
  return p;
}

}  // namespace darvia::win
