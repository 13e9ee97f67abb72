#pragma once
// The WebView2 COM interfaces this host uses, declared by hand (there is no SDK header in this
// build). Each interface lists its methods in vtable order from slot 3 (slots 0-2 are IUnknown's)
// up to the last slot the host calls; earlier slots it never calls are placeholders, named after
// the method with "_unused" and without parameters, which only keep the order. Slot numbers are
// in the comments. No interface has a destructor: a virtual one would add vtable slots. IIDs and
// slot orders are as Microsoft documents them and as its type library (WebView2.tlb) states them.
#include <windows.h>

#include <eventtoken.h>
#include <unknwn.h>

#include <cstdint>

namespace darvia::webview2 {

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2BrowserProcessExitedEventArgs;
struct ICoreWebView2Environment;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;

inline constexpr IID IID_ICoreWebView2Environment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// Environments of runtime 1.0.992.28 and later, with the BrowserProcessExited event.
inline constexpr IID IID_ICoreWebView2Environment5 = {
    0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
inline constexpr IID IID_ICoreWebView2BrowserProcessExitedEventHandler = {
    0xfa504257, 0xa216, 0x4911, {0xa8, 0x60, 0xfe, 0x88, 0x25, 0x71, 0x28, 0x61}};
inline constexpr IID IID_ICoreWebView2BrowserProcessExitedEventArgs = {
    0x1f00663f, 0xaf8c, 0x4782, {0x9c, 0xdd, 0xdd, 0x01, 0xc5, 0x2e, 0x34, 0xcb}};
inline constexpr IID IID_ICoreWebView2Controller = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr IID IID_ICoreWebView2 = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// Newer controllers (the value as Microsoft's type library, WebView2.tlb, gives it).
inline constexpr IID IID_ICoreWebView2Controller4 = {
    0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
inline constexpr IID IID_ICoreWebView2Settings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr IID IID_ICoreWebView2Settings3 = {
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr IID IID_ICoreWebView2NavigationStartingEventArgs = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
// A handler's IID serves the other direction: the engine may ask the host's object for it, and
// that object has to answer to it as well as to IUnknown's.
inline constexpr IID IID_ICoreWebView2NavigationStartingEventHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr IID IID_ICoreWebView2ProcessFailedEventHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr IID IID_ICoreWebView2ProcessFailedEventArgs = {
    0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr IID IID_ICoreWebView2ExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};

// COREWEBVIEW2_MOVE_FOCUS_REASON (32-bit).
enum class MoveFocusReason : std::int32_t { Programmatic = 0, Next = 1, Previous = 2 };

// COREWEBVIEW2_PROCESS_FAILED_KIND (32-bit): which of the engine's processes failed. Only the first
// three concern the page: the browser process (the control is closed and must be made anew), the
// page's renderer (an error page stands in for the page until it is loaded again) and a renderer
// that no longer responds (reported again every few seconds while it lasts). The others recover
// on their own.
enum class ProcessFailedKind : std::int32_t {
  // The numbers cross the binary boundary as they are, so each is written out and must keep its
  // value.
  BrowserProcessExited = 0,
  RenderProcessExited = 1,
  RenderProcessUnresponsive = 2,
  // Concerns a frame inside the page, whose own renderer may still be running, unlike value 1.
  FrameRenderProcessExited = 3,
  UtilityProcessExited = 4,
  SandboxHelperProcessExited = 5,
  GpuProcessExited = 6,
  PpapiPluginProcessExited = 7,
  PpapiBrokerProcessExited = 8,
  // An engine may also send a number that has no name here. The fixed underlying type can hold it,
  // 10 for example, so code that branches on the kind needs a path for values outside the list.
  UnknownProcessExited = 9,
};

// The completion and event handlers, which this host implements (platform/com_handler_win.h):
// IUnknown, then Invoke at slot 3. Iid, First and Second describe the interface to that template.
template <const IID& InterfaceId, class A, class B>
struct HandlerInterface : IUnknown {
  // Refers to the very IID that selected this instance of the template, so a handler's type and
  // the identity it answers to cannot drift apart.
  static constexpr const IID& Iid = InterfaceId;
  using First = A;
  using Second = B;
  // Completion handlers receive an HRESULT first and must check it before using the second
  // argument; event handlers receive the sending web view first and the event's arguments second.
  // Interface pointers passed in are lent for the call: a handler that keeps one, such as the new
  // controller, must AddRef it before returning.
  virtual HRESULT STDMETHODCALLTYPE Invoke(A first, B second) = 0;  // 3
};

using ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler =
    HandlerInterface<IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                     ICoreWebView2Environment*>;
using ICoreWebView2CreateCoreWebView2ControllerCompletedHandler =
    HandlerInterface<IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                     ICoreWebView2Controller*>;
using ICoreWebView2WebMessageReceivedEventHandler =
    HandlerInterface<IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                     ICoreWebView2WebMessageReceivedEventArgs*>;
using ICoreWebView2NavigationStartingEventHandler =
    HandlerInterface<IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationStartingEventArgs*>;
using ICoreWebView2ProcessFailedEventHandler =
    HandlerInterface<IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                     ICoreWebView2ProcessFailedEventArgs*>;
using ICoreWebView2BrowserProcessExitedEventHandler =
    HandlerInterface<IID_ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
                     ICoreWebView2BrowserProcessExitedEventArgs*>;
using ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler =
    HandlerInterface<IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ICoreWebView2ExecuteScriptCompletedHandler =
    HandlerInterface<IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

// The table may stop at slot 3 because the host only calls through the engine's pointer and does
// not implement this interface. Leaving off later slots changes nothing for slot 3, whereas
// dropping one in the middle of an interface would shift each call after it.
struct ICoreWebView2Environment : IUnknown {
  // S_OK says only that the work has begun. The controller, or the reason there is none, arrives
  // later in the handler on the calling thread, which must keep handling messages for that to
  // happen.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
};

// Newer environments only: ask for ICoreWebView2Environment5 with QueryInterface; it also carries
// the slots of ICoreWebView2Environment2 to 4. BrowserProcessExited is raised once every process of
// the environment's browser has ended and their resources, the user data folder among them, have
// been released.
struct ICoreWebView2Environment5 : ICoreWebView2Environment {
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse_unused() = 0;                // 4
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString_unused() = 0;                 // 5
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable_unused() = 0;           // 6
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable_unused() = 0;        // 7
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest_unused() = 0;                 // 8 (2)
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController_unused() = 0;  // 9 (3)
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo_unused() = 0;            // 10 (3)
  virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow_unused() = 0;           // 11 (4)
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(
      ICoreWebView2BrowserProcessExitedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;      // 13
};

// COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND (32-bit).
enum class BrowserProcessExitKind : std::int32_t { Normal = 0, Failed = 1 };

struct ICoreWebView2BrowserProcessExitedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(BrowserProcessExitKind* kind) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;                          // 4
};

// The window's side of the control: visibility, position, zoom, focus and closing. In a 64-bit
// process slot n lies n * 8 bytes into the table, so put_Bounds at 6 is read from offset 48; a
// method inserted above it would send that call to the wrong function.
struct ICoreWebView2Controller : IUnknown {
  // A placeholder's empty parameter list does not match the engine's method, so a call would leave
  // the engine reading an argument that was not passed. To put one to use, give it its real
  // parameters and keep its position.
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible_unused() = 0;              // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;       // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds_unused() = 0;                 // 5
  // The rectangle is relative to the parent's client area, not the screen: filling a client area
  // of 800 by 600 takes {0, 0, 800, 600} wherever the window stands.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;             // 6 (RECT by value)
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;  // 7
  // A factor, not a percentage: 1.25 shows the page at 125 percent.
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged_unused() = 0;      // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged_unused() = 0;   // 10
  // Changes both together, so the page is not laid out in between with the new size and the old
  // zoom.
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;  // 11
  // Next enters the page at its first focusable element and Previous at its last, so Tab and
  // Shift+Tab in the host can continue in the right direction.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;                       // 12
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested_unused() = 0;                         // 13
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested_unused() = 0;                      // 14
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus_unused() = 0;                                   // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus_unused() = 0;                                // 16
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus_unused() = 0;                                  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus_unused() = 0;                               // 18
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed_unused() = 0;                      // 19
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed_unused() = 0;                   // 20
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow_unused() = 0;                               // 21
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow_unused() = 0;                               // 22
  // Needed when the parent window moves: the control's bounds stay the same then, but things the
  // engine places on the screen, such as drop-down lists, depend on the window's position.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;                     // 23
  // Shuts the control down together with its web view. It does not replace Release: references the
  // host still holds have to be given back as well.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                                 // 24
  // The pointer comes back with a reference added for the caller, who must Release it.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;          // 25
};

// Newer engines only: ask for ICoreWebView2Controller4 with QueryInterface; it also carries the
// slots of ICoreWebView2Controller2 and 3 (the rasterization scale).
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  // Single inheritance appends new methods to the base's table, so this one follows slot 25. The
  // two placeholders make the next interface start at 28.
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor_unused() = 0;  // 26
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor_unused() = 0;  // 27
};

// An engine that knows this interface but not ICoreWebView2Controller4 fails a query for the
// latter, and the scale is then out of reach through that query too.
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;             // 28
  // The scale is that of the display, where 1.0 stands for 96 DPI: a monitor at 144 DPI needs 144
  // / 96 = 1.5. It is separate from the zoom factor at slot 8.
  virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;              // 29
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;  // 30
  // While this is on, the engine follows the monitor by itself and may replace a scale set through
  // slot 29; a host that sets its own scale has to turn it off.
  virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;   // 31
  virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged_unused() = 0;            // 32
  virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged_unused() = 0;         // 33
  // This pair is needed even at the end of the interface: without it, put_AllowExternalDrop in the
  // derived one would be called at 35 instead of 37.
  virtual HRESULT STDMETHODCALLTYPE get_BoundsMode_unused() = 0;                           // 34
  virtual HRESULT STDMETHODCALLTYPE put_BoundsMode_unused() = 0;                           // 35
};

struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
  virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop_unused() = 0;     // 36
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;  // 37
};

// The page's side of the control: loading, scripts, messages and events. Each add_ method stores a
// token that the matching remove_ method takes back, and the engine keeps its own reference to the
// handler while it is registered.
struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Source_unused() = 0;                             // 4
  virtual HRESULT STDMETHODCALLTYPE Navigate_unused() = 0;                               // 5
  // The text ends at its first null character, and the engine limits its size to 2 MB, so the
  // result must be checked. With NavigationGate, ownNavigationRequested() comes before this call
  // and ownNavigationDropped() after it if it fails; otherwise the unused allowance would let a
  // foreign navigation through.
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;           // 6
  // Has to be registered before the first page is requested, or that navigation passes unseen and
  // its allowance in NavigationGate stays outstanding.
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) = 0;                                      // 7
  // Takes the token by value, while add_ takes a pointer to fill; mixing them up would hand the
  // engine an address as the token.
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading_unused() = 0;                              // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading_unused() = 0;                           // 10
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged_unused() = 0;                               // 11
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged_unused() = 0;                            // 12
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged_unused() = 0;                              // 13
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged_unused() = 0;                           // 14
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted_unused() = 0;                         // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted_unused() = 0;                      // 16
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting_unused() = 0;                     // 17
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting_unused() = 0;                  // 18
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted_unused() = 0;                    // 19
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted_unused() = 0;                 // 20
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening_unused() = 0;                         // 21
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening_unused() = 0;                      // 22
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested_unused() = 0;                         // 23
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested_unused() = 0;                      // 24
  // The registration belongs to this web view. After the browser process has exited, the new
  // control's web view needs its own, or its failures would go unnoticed.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventRegistrationToken* token) = 0;    // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;  // 26
  // Affects documents created after the registration, not the one already loaded, and runs before
  // the page's own scripts. The registration finishes later, so a page that relies on the script
  // should be requested once the handler has reported success; the string it receives is the
  // script's id.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;     // 27
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated_unused() = 0;  // 28
  // Runs in the document loaded at that moment and is lost with it on the next navigation. The
  // handler receives the result as JSON: 1 + 1 arrives as the text 2, and a script without a value
  // as null.
  virtual HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR javaScript,
                ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE CapturePreview_unused() = 0;           // 30
  virtual HRESULT STDMETHODCALLTYPE Reload_unused() = 0;                   // 31
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson_unused() = 0;     // 32
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString_unused() = 0;   // 33
  // Raised when the page calls window.chrome.webview.postMessage; this is the page's way to reach
  // the host, as ExecuteScript is the host's way to reach the page.
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) = 0;                                      // 34
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 35
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod_unused() = 0;                      // 36
  // To wait for the browser's end, read the id and open the process with openProcessToAwait()
  // before Close, then call awaitProcessExit(). Once the control is closed, the web view can no
  // longer be relied on to give the id.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;                      // 37
};

// Changes apply from the next navigation on, so settings meant for the first page must be made
// before it is requested.
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled_unused() = 0;                     // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled_unused() = 0;                     // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled_unused() = 0;                 // 5
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled_unused() = 0;                 // 6
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled_unused() = 0;      // 7
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled_unused() = 0;      // 8
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled_unused() = 0;                  // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled_unused() = 0;                  // 10
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled_unused() = 0;                  // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled_unused() = 0;       // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed_unused() = 0;               // 15
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed_unused() = 0;               // 16
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled_unused() = 0;                // 17
  // Governs the user's own zooming, such as Ctrl with the mouse wheel; the host can still set the
  // zoom through the controller.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;           // 18
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled_unused() = 0;           // 19
  // Keeps the derived interfaces in place: without it the next one would begin at 20 instead of
  // 21.
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled_unused() = 0;           // 20
};

// Newer engines only: ask for it with QueryInterface.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  virtual HRESULT STDMETHODCALLTYPE get_UserAgent_unused() = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent_unused() = 0;  // 22
};

// If the query for this interface fails, the base settings pointer stays valid, so a host can go
// on without this one setting.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled_unused() = 0;       // 23
  // FALSE turns off the browser's own shortcuts, such as F5 to reload and Ctrl+P to print, while
  // editing keys such as Ctrl+C keep working in text fields.
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;  // 24
};

// Meant to be read and answered inside the handler's Invoke: the engine acts on the answer as soon
// as that returns.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;          // 3 (CoTaskMemFree it)
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated_unused() = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected_unused() = 0;     // 5
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders_unused() = 0;   // 6
  virtual HRESULT STDMETHODCALLTYPE get_Cancel_unused() = 0;           // 7
  // The sense is the opposite of NavigationGate::allow(): its false calls for TRUE here. If the
  // method isn't called, the navigation goes ahead.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;       // 8
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that sent the message, not of one it concerns.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;                // 3 (CoTaskMemFree it)
  // The text is JSON even for a plain string: a posted hi arrives with its quotation marks, as
  // "hi", and has to be parsed before use.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* webMessage) = 0;  // 4 (CoTaskMemFree it)
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  // The engine writes 32 bits through this pointer, which is why the enum's size is fixed. Cast to
  // std::int32_t, the value is what EngineRecovery::failed() and processFailureText() take.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;  // 3
};

// The engine's own entry point in EmbeddedBrowserWebView.dll (what Microsoft's loader library
// calls): the first argument is passed as true, the second is the runtime kind, then the user data
// folder (null: the default), the environment options (null: the defaults) and the completion
// handler. It returns a failure at once when it cannot start, or S_OK and reports later.
inline constexpr char kCreateEnvironmentExport[] = "CreateWebViewEnvironmentWithOptionsInternal";
// Passed as runtimeKind in the function type below. That type must match the export exactly, since
// GetProcAddress returns a pointer without the real signature and the compiler cannot check the
// cast.
inline constexpr int kRuntimeKindInstalled = 0;
using CreateWebViewEnvironmentFn =
    HRESULT(STDMETHODCALLTYPE*)(bool, int runtimeKind, PCWSTR userDataFolder, IUnknown* environmentOptions,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace darvia::webview2
