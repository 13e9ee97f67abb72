# Release engineering: the deployment settings checked against each other (natively), and the
# signed executable checked under Wine.
if(NOT WIN32)
  # The simulator's reading of RustDesk's --config text, tested against the compiled-in settings.
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fixtures/rdsim/server_config.cpp")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fixtures/rdsim")

endif()
if(DARVIA_NATIVE_CHECKS)
  # The configure-time check of settings/deployment.conf: the shipped values with one replaced
  # (in the native test builds but the ThreadSanitizer one).
  # <case>|<setting>|<value>|<texts the message must hold, '|'-separated; none: must pass>
  set(key2 "Zm9vYmFyYmF6cXV4Zm9vYmFyYmF6cXV4Zm9vYmFyYmE=")
  set(settings_cases
    "shipped_values|||"
    "plain_form|serverConfig|host=rd.darvia.example,key=nL1bDxr7lM4bYv6k3Qh0aJt5o8s2Wc9ePfRgUyVzXiA=|"
    "host_with_port|serverConfig|9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmcukGch9yL6MHc0RHaiojIpBXYiwiIlxGctFGel5SYpZnchRmLkJnI6ISehxWZyJCLiYTMxEjM6UGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|"
    "host_other_port|serverConfig|9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmcukGch9yL6MHc0RHaiojIpBXYiwiIlxGctFGel5SYpZnchRmLkJnI6ISehxWZyJCLiADMyEjM6UGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|'serverConfig'|rd.darvia.example:21200|port 21116"
    "relay_elsewhere|serverConfig|9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmcukGch9yL6MHc0RHaiojIpBXYiwiIlxGctFGel5SYpZnchRmL5FGblJnI6ISehxWZyJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|'serverConfig'|relay.darvia.example"
    "relay_own_port|serverConfig|9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmcukGch9yL6MHc0RHaiojIpBXYiwiI3ETMxIjOlxGctFGel5SYpZnchRmLkJnI6ISehxWZyJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|"
    "export_without_api|serverConfig|9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|"
    "key_differs|serverKey|${key2}|'serverConfig' and 'serverKey'|${key2}"
    "plain_form_key_differs|serverConfig|host=rd.darvia.example,key=${key2}|'serverConfig' and 'serverKey'"
    "host_differs|serverHost|rd.other.example|'serverConfig' and 'serverHost'|rd.other.example"
    "api_differs|apiServer|https://api.other.example|'serverConfig' and 'apiServer'"
    "standard_base64|serverConfig|0nI/IiOignIsISPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmcukGch9yL6MHc0RHaiojIpBXYiwiIlxGctFGel5SYpZnchRmLkJnI6ISehxWZyJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|'serverConfig'|URL-safe"
    "padding_inside|serverConfig|9JSPBlGW6ZVeVdmUmBVZ5M2Vy=MHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|'serverConfig'|padding"
    "cut_short|serverConfig|JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|'serverConfig'"
    "not_json|serverConfig|0nI9EWZwl2Lk52ZhVnLkJ3LyRHI6ISawFmIsISN5lGZ5NmcuQjdyVmI6ISeltmIsICbwFmIsISN5lGZ5NmcuQjdyVmI6ISehxWZyJCLiUmcu82ZulmcuQmI6ISeltmI|'serverConfig'|JSON object"
    "json_array|serverConfig|0lI9EUaYpnV5V1ZSZGUllzYXJzc48WN0pUYwgWUzsmN2llY00Eb3IHeEJWMM5mIsISZsBXbhhXZuEWa2JXYk5CZyJyW|'serverConfig'|JSON object"
    "key_not_text|serverConfig|9VjOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye|'serverConfig'|\"key\" is not a text"
    "no_host|serverConfig|key=nL1bDxr7lM4bYv6k3Qh0aJt5o8s2Wc9ePfRgUyVzXiA=|'serverConfig'"
    "publisher_name_alone|expectedPublishers|Purslane Ltd|'expectedPublishers'|without its issuing CA"
    "publisher_name_and_ca|expectedPublishers|Purslane Ltd <bar> Certum Code Signing 2021 CA|"
    "publisher_no_ca|expectedPublishers|Purslane Ltd <bar> |'expectedPublishers'|without its issuing CA"
    "publisher_thumbprint|expectedPublishers|a1:f8:62:fc:f5:87:f9:93:20:d1:43:68:18:64:28:e8:e3:48:9e:8f|"
    "publisher_short_thumbprint|expectedPublishers|A1F862FC|'expectedPublishers'|40 hex digits")
  foreach(entry IN LISTS settings_cases)
    string(REPLACE "|" ";" fields "${entry}")
    list(POP_FRONT fields case setting value)
    string(REPLACE "<bar>" "|" value "${value}")  # '|' separates this table's fields
    string(REPLACE ";" "|" expect "${fields}")
    add_test(NAME settings_check_${case}
             COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DWORK=${CMAKE_BINARY_DIR}/settings-check"
                     "-DCASE=${case}" "-DSETTING=${setting}" "-DVALUE=${value}" "-DEXPECT=${expect}"
                     -P "${dir}/expect_settings.cmake")
  endforeach()
  # The same check stops a real configuration of the project.
  add_test(NAME settings_check_stops_configure
           COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DWORK=${CMAKE_BINARY_DIR}/settings-check"
                   "-DCASE=stops_configure" -DSETTING=serverKey "-DVALUE=${key2}" -DMODE=configure
                   "-DEXPECT='serverConfig' and 'serverKey'" -P "${dir}/expect_settings.cmake")
  set_tests_properties(settings_check_stops_configure PROPERTIES TIMEOUT 300)
endif()

if(WIN32)
  # The signed program under Wine: tests/release/signing_fixture.py signs the program with
  # scripts/sign.sh and a throw-away certificate, and trusts its root in the test prefix only for
  # the run of this suite (ctest fixture "release_signing").
  find_program(DARVIA_PYTHON3 python3 REQUIRED)
  set(release_fixture_dir "${CMAKE_BINARY_DIR}/release-fixture")
  target_link_libraries(${target} PRIVATE wintrust crypt32)
  add_dependencies(${target} trust_root DarviaAssistenza)
  add_test(NAME release_signing_setup
           COMMAND "${DARVIA_PYTHON3}" "${dir}/signing_fixture.py" setup "${release_fixture_dir}"
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" "$<TARGET_FILE:trust_root>"
                   "$<TARGET_FILE:DarviaAssistenza>" "${CMAKE_SOURCE_DIR}")
  add_test(NAME release_signing_cleanup
           COMMAND "${DARVIA_PYTHON3}" "${dir}/signing_fixture.py" teardown "${release_fixture_dir}"
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" "$<TARGET_FILE:trust_root>")
  set_tests_properties(release_signing_setup PROPERTIES FIXTURES_SETUP release_signing TIMEOUT 300)
  set_tests_properties(release_signing_cleanup PROPERTIES FIXTURES_CLEANUP release_signing TIMEOUT 120)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED release_signing
                       ENVIRONMENT "DARVIA_RELEASE_FIXTURE=${release_fixture_dir}")
endif()
