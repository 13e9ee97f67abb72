#pragma once
// The window host as the rest of the program sees it: one top-level window whose client area is
// the page. Only dispatch() may be called off the UI thread; everything else runs on it.
#include <functional>
#include <string>

#include "core/error.h"
#include "core/json.h"

namespace darvia {

enum class SizeHint { None, Fixed };

class Window {
 public:
  virtual ~Window() = default;

  // From any thread: queues the task and wakes the UI thread, which runs queued tasks in order.
  virtual void dispatch(std::function<void()> task) = 0;
  // Runs the script in the page; no result.
  virtual void eval(const std::string& script) = 0;
  // Makes run() return (called on the UI thread). Closing the window does the same.
  virtual void terminate() = 0;
  // Posts the window a request to close.
  virtual void destroy() = 0;
  // Loads the text as the document.
  virtual void setHtml(const std::string& html) = 0;
  // Sets the client area to width × height device pixels; Fixed removes the sizing frame and the
  // maximize box.
  virtual void setSize(int width, int height, SizeHint hint) = 0;
  // The message loop; returns when told to quit.
  virtual void run() = 0;
  // The native window handle (HWND on Windows).
  virtual void* nativeHandle() = 0;

  // A host function the page can call: receives the call's JSON arguments (an array) and returns
  // the JSON result (null for none) or an error whose text rejects the page's promise. Handlers
  // run on the UI thread, one at a time. From the next document on, the page has a global
  // function of that name, defined before the page's own scripts run.
  using Handler = std::function<Result<Json>(const Json& args)>;
  virtual Error bind(const std::string& name, Handler handler) = 0;

  // `lost` runs on the UI thread once the page is gone for good: the browser engine failed and
  // could not be brought back, so nothing evaluated reaches a page any more. Called at once when
  // that has already happened. A window whose page cannot fail never calls it.
  virtual void whenPageLost(std::function<void()> lost) { (void)lost; }

  // `changed` runs on the UI thread whenever the user has changed the text size while the window
  // is open (the page in it has been scaled already). A window that cannot tell never calls it.
  virtual void whenTextScaleChanged(std::function<void()> changed) { (void)changed; }
};

}  // namespace darvia
