# The acquisition suite under Wine needs a local HTTPS server, a test CA trusted in the test
# prefix and files signed with it: tests/acquire/https_fixture.py sets them up before the suite
# and removes them afterwards (ctest fixture "acquire_https").
if(WIN32)
  find_program(DARVIA_PYTHON3 python3 REQUIRED)
  set(acquire_fixture_dir "${CMAKE_BINARY_DIR}/acquire-fixture")
  add_dependencies(${target} trust_root)
  add_test(NAME acquire_fixture_setup
           COMMAND "${DARVIA_PYTHON3}" "${dir}/https_fixture.py" setup "${acquire_fixture_dir}"
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" "$<TARGET_FILE:trust_root>")
  add_test(NAME acquire_fixture_cleanup
           COMMAND "${DARVIA_PYTHON3}" "${dir}/https_fixture.py" teardown "${acquire_fixture_dir}"
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" "$<TARGET_FILE:trust_root>")
  set_tests_properties(acquire_fixture_setup PROPERTIES FIXTURES_SETUP acquire_https TIMEOUT 120)
  set_tests_properties(acquire_fixture_cleanup PROPERTIES FIXTURES_CLEANUP acquire_https TIMEOUT 120)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED acquire_https
                       ENVIRONMENT "DARVIA_ACQUIRE_FIXTURE=${acquire_fixture_dir}")
endif()
