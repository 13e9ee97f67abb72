# Installation runs under Wine: they install the RustDesk simulator and its "RustDesk" service in
# the test prefix (each shard has one of its own: tests/CMakeLists.txt), and need a copy of its
# installer signed at build time with a test certificate, whose root the suite trusts for the
# machine while it runs (machine_root_wintest.cpp).
if(WIN32)
  set(signed_dir "${CMAKE_BINARY_DIR}/bin/pipeline-signed")
  set(package "${CMAKE_BINARY_DIR}/bin/rdsim/rustdesk-1.3.9-x86_64.msi")
  add_custom_command(
    OUTPUT "${signed_dir}/rustdesk-1.3.9-x86_64.msi"
    COMMAND sh "${dir}/sign_installer.sh" "${package}" "${signed_dir}/rustdesk-1.3.9-x86_64.msi"
            "${CMAKE_BINARY_DIR}/pipeline-signing"
    DEPENDS rdsim_msi "${package}" "${dir}/sign_installer.sh"
    COMMENT "Signing a copy of the simulator's installer package with a test certificate")
  add_custom_target(pipeline_signed_installer DEPENDS "${signed_dir}/rustdesk-1.3.9-x86_64.msi")
  add_dependencies(${target} rdsim pipeline_signed_installer)
  target_link_libraries(${target} PRIVATE crypt32)
  set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  # The acquisition suite's HTTPS server stands in for GitHub's release of an installer beside the
  # program (installation_wintest.cpp); each shard trusts its CA itself.
  set_property(TEST ${target} APPEND PROPERTY FIXTURES_REQUIRED acquire_https)
  set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "DARVIA_ACQUIRE_FIXTURE=${CMAKE_BINARY_DIR}/acquire-fixture")
endif()
