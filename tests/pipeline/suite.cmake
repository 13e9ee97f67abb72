# Installation runs under Wine: they install the RustDesk simulator and its "RustDesk" service in
# the test prefix (shared with the other suites that drive it), and need a copy of its installer
# signed at build time with a test certificate.
if(WIN32)
  set(signed_dir "${CMAKE_BINARY_DIR}/bin/pipeline-signed")
  add_custom_command(
    OUTPUT "${signed_dir}/rustdesk-1.3.9-x86_64.exe"
    COMMAND sh "${dir}/sign_installer.sh" "$<TARGET_FILE:rdsim_rustdesk>" "${signed_dir}/rustdesk-1.3.9-x86_64.exe"
            "${CMAKE_BINARY_DIR}/pipeline-signing"
    DEPENDS rdsim_rustdesk "${dir}/sign_installer.sh"
    COMMENT "Signing a copy of the simulator's installer with a test certificate")
  add_custom_target(pipeline_signed_installer DEPENDS "${signed_dir}/rustdesk-1.3.9-x86_64.exe")
  add_dependencies(${target} rdsim pipeline_signed_installer trust_root)
  # The test root of the signed copy is trusted in the prefix's machine Root store during the suite.
  set(pipeline_root "Z:${CMAKE_BINARY_DIR}/pipeline-signing/root.der")
  string(REPLACE "/" "\\" pipeline_root "${pipeline_root}")
  add_test(NAME pipeline_root_setup
           COMMAND "${CMAKE_CROSSCOMPILING_EMULATOR}" "$<TARGET_FILE:trust_root>" add "${pipeline_root}")
  add_test(NAME pipeline_root_cleanup
           COMMAND "${CMAKE_CROSSCOMPILING_EMULATOR}" "$<TARGET_FILE:trust_root>" remove "${pipeline_root}")
  set_tests_properties(pipeline_root_setup PROPERTIES FIXTURES_SETUP pipeline_root TIMEOUT 120)
  set_tests_properties(pipeline_root_cleanup PROPERTIES FIXTURES_CLEANUP pipeline_root TIMEOUT 120)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED pipeline_root)
  set_tests_properties(${target} PROPERTIES RESOURCE_LOCK rustdesk_service TIMEOUT 600)
endif()
