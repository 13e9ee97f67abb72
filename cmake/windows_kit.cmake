# The Windows kit (`make windows-kit` → dist/darvia-windows-tests.zip, scripts/windows-kit.sh):
# every Windows test program this build makes, with the fixtures it uses, and
# run-windows-tests.exe (tests/fixtures/windows_kit), which runs them on a real Windows machine.
# The list of programs is the build's own: each test program tests/CMakeLists.txt makes is added
# here with its ctest time limit (times its shards: on one machine it runs whole) and the ctest
# fixtures it requires, which the runner prepares or refuses.

# darvia_kit_program(<target> <shards>): one line of kit-manifest.txt.
function(darvia_kit_program target shards)
  get_test_property(${target} TIMEOUT limit)
  get_test_property(${target} FIXTURES_REQUIRED fixtures)
  if(NOT limit)
    set(limit 1500)
  endif()
  if(NOT fixtures)
    set(fixtures "")
  endif()
  math(EXPR limit "${limit} * ${shards}")
  list(REMOVE_DUPLICATES fixtures)
  string(REPLACE ";" "," fixtures "${fixtures}")
  set_property(GLOBAL APPEND PROPERTY DARVIA_KIT_LINES "${target}|$<TARGET_FILE_NAME:${target}>|${limit}|${fixtures}|")
  set_property(GLOBAL APPEND PROPERTY DARVIA_KIT_TARGETS ${target})
endfunction()

# darvia_windows_kit(): kit-manifest.txt and the target windows_kit, which builds every listed
# program and packs the kit.
function(darvia_windows_kit)
  get_property(lines GLOBAL PROPERTY DARVIA_KIT_LINES)
  get_property(targets GLOBAL PROPERTY DARVIA_KIT_TARGETS)
  string(JOIN "\n" content "# <name>|<program in bin\\>|<time limit, s>|<ctest fixtures>|<arguments>" ${lines})
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/windows-kit/kit-manifest.txt" CONTENT "${content}\n")
  add_custom_target(windows_kit
    COMMAND sh "${CMAKE_SOURCE_DIR}/scripts/windows-kit.sh" "${CMAKE_BINARY_DIR}"
            "${CMAKE_SOURCE_DIR}/dist/darvia-windows-tests.zip"
    COMMENT "Packing dist/darvia-windows-tests.zip" VERBATIM USES_TERMINAL)
  add_dependencies(windows_kit ${targets} run_windows_tests kit_sample trust_root DarviaAssistenza)
endfunction()
