# The Windows tests look into the built program (its resources) and run it.
if(WIN32)
  add_dependencies(${target} DarviaAssistenza)
endif()
