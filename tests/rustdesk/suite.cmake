# RustDesk control: the Windows tests run the simulator's programs, and create and remove the
# "RustDesk" service in the Wine prefix (each shard has one of its own: tests/CMakeLists.txt).
if(WIN32)
  add_dependencies(${target} rdsim)
  set_tests_properties(${target} PROPERTIES TIMEOUT 300)
endif()
if(WIN32)
  add_dependencies(${target} start_child)
endif()
