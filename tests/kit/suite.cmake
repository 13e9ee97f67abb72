# The Windows kit's runner (tests/fixtures/windows_kit): its manifest and reports natively, the
# runner itself under Wine on a tiny kit of its own.
if(WIN32)
  add_dependencies(${target} run_windows_tests kit_sample)
  target_link_libraries(${target} PRIVATE crypt32)
else()
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fixtures/windows_kit/kit_manifest.cpp"
                                   "${CMAKE_SOURCE_DIR}/tests/fixtures/windows_kit/test_report.cpp")
endif()
