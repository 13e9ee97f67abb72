# Installation runs under Wine: they install the RustDesk simulator and its "RustDesk" service in
# the test prefix (each shard has one of its own: tests/CMakeLists.txt), and need a copy of its
# installer signed at build time with a test certificate, whose root the suite trusts for the
# machine while it runs (machine_root_wintest.cpp).
if(WIN32)
  set(signed_dir "${CMAKE_BINARY_DIR}/bin/pipeline-signed")
  # As RustDesk's own: the program inside the package is signed too, and then the package.
  set(package_dir "${signed_dir}/package")
  set(signing "${CMAKE_BINARY_DIR}/pipeline-signing")
  file(MAKE_DIRECTORY "${package_dir}")
  add_custom_command(
    OUTPUT "${signed_dir}/rustdesk-1.3.9-x86_64.msi"
    COMMAND sh "${dir}/sign_installer.sh" "$<TARGET_FILE:rdsim_rustdesk>" "${package_dir}/rustdesk.exe" "${signing}"
    COMMAND wixl -a x64 -D Version=1.3.9 -D Exe=rustdesk.exe -o "${package_dir}/unsigned.msi"
            "${CMAKE_SOURCE_DIR}/tests/fixtures/rdsim/rustdesk.wxs"
    COMMAND sh "${dir}/sign_installer.sh" "${package_dir}/unsigned.msi" "${signed_dir}/rustdesk-1.3.9-x86_64.msi"
            "${signing}"
    WORKING_DIRECTORY "${package_dir}"
    DEPENDS rdsim_rustdesk "${CMAKE_SOURCE_DIR}/tests/fixtures/rdsim/rustdesk.wxs" "${dir}/sign_installer.sh"
    COMMENT "Packing and signing the simulator's installer package with a test certificate")
  # A signed package whose program is not signed: the simulator's own package, signed.
  set(unsigned_program "${signed_dir}/unsigned-program/rustdesk-1.3.9-x86_64.msi")
  add_custom_command(
    OUTPUT "${unsigned_program}"
    COMMAND sh "${dir}/sign_installer.sh" "${CMAKE_BINARY_DIR}/bin/rdsim/rustdesk-1.3.9-x86_64.msi"
            "${unsigned_program}" "${signing}"
    DEPENDS rdsim_msi "${CMAKE_BINARY_DIR}/bin/rdsim/rustdesk-1.3.9-x86_64.msi" "${dir}/sign_installer.sh"
            "${signed_dir}/rustdesk-1.3.9-x86_64.msi"  # one signing at a time: the first makes the certificates
    COMMENT "Signing the simulator's package, whose program is unsigned")
  add_custom_target(pipeline_signed_installer DEPENDS "${signed_dir}/rustdesk-1.3.9-x86_64.msi" "${unsigned_program}")
  add_dependencies(${target} rdsim pipeline_signed_installer)
  target_link_libraries(${target} PRIVATE crypt32)
  set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  # The acquisition suite's HTTPS server stands in for GitHub's release of an installer beside the
  # program (installation_wintest.cpp); each shard trusts its CA itself.
  set_property(TEST ${target} APPEND PROPERTY FIXTURES_REQUIRED acquire_https)
  set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "DARVIA_ACQUIRE_FIXTURE=${CMAKE_BINARY_DIR}/acquire-fixture")
endif()
