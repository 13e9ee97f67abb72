# The window host's Windows tests install the stand-in WebView2 engine as a per-machine runtime.
if(WIN32)
  add_dependencies(${target} fake_webview2)
endif()
# Some tests set the user's text size in the prefix's registry for a moment, which the program's
# window tests (app) read: the two suites never run at the same time.
if(WIN32)
  set_property(TEST ${target} APPEND PROPERTY RESOURCE_LOCK wine_text_size)
endif()
