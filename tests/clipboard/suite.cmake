# The Windows tests read and change the clipboard from a second process.
if(WIN32)
  add_dependencies(${target} clipboard_peer)
endif()
