# The Windows tests look into the built program (its resources) and run it.
if(WIN32)
  add_dependencies(${target} DarviaAssistenza)
endif()
# The window tests read the user's text size from the prefix's registry, which the window host's
# tests (platform) set for a moment: the two suites never run at the same time.
if(WIN32)
  set_property(TEST ${target} APPEND PROPERTY RESOURCE_LOCK wine_text_size)
endif()
