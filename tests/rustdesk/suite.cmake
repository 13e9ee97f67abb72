# RustDesk control: the Windows tests run the simulator's programs, and create and remove the
# "RustDesk" service in the Wine prefix, which other suites driving the simulator share.
if(WIN32)
  add_dependencies(${target} rdsim)
  set_tests_properties(${target} PROPERTIES RESOURCE_LOCK rustdesk_service TIMEOUT 300)
endif()
if(WIN32)
  add_dependencies(${target} start_child)
endif()
