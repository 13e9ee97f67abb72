# The window host's Windows tests install the stand-in WebView2 engine as a per-machine runtime.
if(WIN32)
  add_dependencies(${target} fake_webview2)
endif()
