# The page (page.html with its inline style and script) and its two fonts, cut to the page's
# characters (below) and compiled into the program, and the assembly that inlines the fonts: the
# library darvia_page. Natively it also builds the tool assemble-page, which writes the assembled
# page for the page's browser tests.
#
# Included from the top-level CMakeLists after darvia_core, DARVIA_CONTACT_LINE (the footer's
# contact text from the deployment settings) and DARVIA_SERVER_HOST are defined.
if(NOT DEFINED DARVIA_CONTACT_LINE)
  message(FATAL_ERROR "page/page.cmake: DARVIA_CONTACT_LINE is not set")
endif()

set(DARVIA_PAGE_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(DARVIA_PAGE_GENERATED_DIR "${CMAKE_BINARY_DIR}/page")
set(_page_embed_script "${CMAKE_CURRENT_LIST_DIR}/../cmake/embed_file.cmake")

# The contact line goes into the markup as text: escape what HTML would read as markup.
set(_page_contact "${DARVIA_CONTACT_LINE}")
string(REPLACE "&" "&amp;" _page_contact "${_page_contact}")
string(REPLACE "<" "&lt;" _page_contact "${_page_contact}")
string(REPLACE ">" "&gt;" _page_contact "${_page_contact}")
string(REPLACE "\"" "&quot;" _page_contact "${_page_contact}")
string(REPLACE "'" "&#39;" _page_contact "${_page_contact}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DARVIA_PAGE_DIR}/page.html")
file(READ "${DARVIA_PAGE_DIR}/page.html" _page_text)
string(FIND "${_page_text}" "{{CONTACT_LINE}}" _page_at)
if(_page_at EQUAL -1)
  message(FATAL_ERROR "page/page.html has no {{CONTACT_LINE}} placeholder")
endif()
string(REPLACE "{{CONTACT_LINE}}" "${_page_contact}" _page_text "${_page_text}")

# Rewritten only when it changes, so that a reconfiguration does not rebuild the page.
set(_page_source "${DARVIA_PAGE_GENERATED_DIR}/page-source.html")
set(_page_old "")
if(EXISTS "${_page_source}")
  file(READ "${_page_source}" _page_old)
endif()
if(NOT "${_page_old}" STREQUAL "${_page_text}")
  file(WRITE "${_page_source}" "${_page_text}")
endif()

# The program carries the page without its comments and layout (page/minify_page.py: every text and
# line of code stays as written). 3.8 KB less in the executable.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DARVIA_PAGE_DIR}/minify_page.py")
set(_page_filled "${DARVIA_PAGE_GENERATED_DIR}/page.html")
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${DARVIA_PAGE_DIR}/minify_page.py" "${_page_source}" "${_page_filled}"
  RESULT_VARIABLE _page_minified)
if(NOT _page_minified EQUAL 0)
  message(FATAL_ERROR "page/page.cmake: the page could not be minified (above)")
endif()
file(READ "${_page_filled}" _page_text)

# The fonts are cut to the characters the page can show: every character of the filled page (its
# texts, the script's messages, the contact line), the server host that the host names in a step's
# detail, and for what only comes at run time (the computer's name, the ID, the password, the
# host's messages) all of printable ASCII and the letters of Latin-1, and the ellipsis that the
# style sheet draws at the end of a text it cuts (text-overflow: ellipsis, a step's detail). The
# texts the host sends are checked against the cut fonts by the page's browser tests
# (tests/page/fonts.test.mjs).
# Both keep their whole weight range and their layout features; pyftsubset is deterministic.
find_program(DARVIA_PYFTSUBSET pyftsubset)
if(NOT DARVIA_PYFTSUBSET)
  message(FATAL_ERROR "page/page.cmake: pyftsubset is missing (Debian: fonttools, python3-brotli; "
                      "scripts/bootstrap.sh installs them)")
endif()
if(NOT DEFINED DARVIA_SERVER_HOST)
  set(DARVIA_SERVER_HOST "")
endif()
set(_page_ascii " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~")
set(_page_latin1 "ªµºÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ")
set(_page_drawn_by_style "…")
set(_page_font_text
    "${_page_ascii}\n${_page_latin1}\n${_page_drawn_by_style}\n${DARVIA_CONTACT_LINE}\n${DARVIA_SERVER_HOST}\n${_page_text}")
set(_page_font_text_file "${DARVIA_PAGE_GENERATED_DIR}/font-characters.txt")
set(_page_old "")
if(EXISTS "${_page_font_text_file}")
  file(READ "${_page_font_text_file}" _page_old)
endif()
if(NOT "${_page_old}" STREQUAL "${_page_font_text}")
  file(WRITE "${_page_font_text_file}" "${_page_font_text}")
endif()

set(_page_font_sans "${DARVIA_PAGE_GENERATED_DIR}/Geist-subset.woff2")
set(_page_font_mono "${DARVIA_PAGE_GENERATED_DIR}/GeistMono-subset.woff2")
set(_page_subset_options "--text-file=${_page_font_text_file}" --flavor=woff2)
add_custom_command(
  OUTPUT "${_page_font_sans}"
  COMMAND "${DARVIA_PYFTSUBSET}" "${DARVIA_PAGE_DIR}/fonts/Geist-Variable.woff2" ${_page_subset_options}
          "--output-file=${_page_font_sans}"
  DEPENDS "${DARVIA_PAGE_DIR}/fonts/Geist-Variable.woff2" "${_page_font_text_file}"
  COMMENT "Cutting Geist to the page's characters"
  VERBATIM)
add_custom_command(
  OUTPUT "${_page_font_mono}"
  COMMAND "${DARVIA_PYFTSUBSET}" "${DARVIA_PAGE_DIR}/fonts/GeistMono-Variable.woff2" ${_page_subset_options}
          "--output-file=${_page_font_mono}"
  DEPENDS "${DARVIA_PAGE_DIR}/fonts/GeistMono-Variable.woff2" "${_page_font_text_file}"
  COMMENT "Cutting Geist Mono to the page's characters"
  VERBATIM)

set(_page_sources)
foreach(_page_asset
    "pageHtml|${_page_filled}"
    "fontSans|${_page_font_sans}"
    "fontMono|${_page_font_mono}")
  string(REPLACE "|" ";" _page_asset "${_page_asset}")
  list(GET _page_asset 0 _page_symbol)
  list(GET _page_asset 1 _page_input)
  set(_page_out "${DARVIA_PAGE_GENERATED_DIR}/embedded_${_page_symbol}.cpp")
  add_custom_command(
    OUTPUT "${_page_out}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${_page_input}" "-DOUTPUT=${_page_out}" "-DSYMBOL=${_page_symbol}"
            "-DNAMESPACE=darvia::page::embedded" -P "${_page_embed_script}"
    DEPENDS "${_page_input}" "${_page_embed_script}"
    COMMENT "Embedding ${_page_symbol}"
    VERBATIM)
  list(APPEND _page_sources "${_page_out}")
endforeach()

add_library(darvia_page STATIC
  "${DARVIA_PAGE_DIR}/page_assets.cpp"
  "${DARVIA_PAGE_DIR}/assemble_page.cpp"
  ${_page_sources})
target_link_libraries(darvia_page PUBLIC darvia_core)
if(COMMAND darvia_without_exceptions)
  darvia_without_exceptions("${DARVIA_PAGE_DIR}/page_assets.cpp" "${DARVIA_PAGE_DIR}/assemble_page.cpp")
endif()
target_compile_options(darvia_page PRIVATE ${DARVIA_PRODUCT_OPTIONS})

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(assemble-page "${DARVIA_PAGE_DIR}/assemble_page_main.cpp")
  target_link_libraries(assemble-page PRIVATE darvia_page)
  target_compile_options(assemble-page PRIVATE ${DARVIA_WARNINGS})

  # The assembled page, as the program loads it: what the browser tests (tests/page/run.sh) read.
  set(DARVIA_ASSEMBLED_PAGE "${DARVIA_PAGE_GENERATED_DIR}/assembled-page.html")
  add_custom_command(
    OUTPUT "${DARVIA_ASSEMBLED_PAGE}"
    COMMAND assemble-page "${DARVIA_ASSEMBLED_PAGE}"
    DEPENDS assemble-page
    COMMENT "Assembling the page"
    VERBATIM)
  add_custom_target(darvia_assembled_page ALL DEPENDS "${DARVIA_ASSEMBLED_PAGE}")
endif()

# The browser tests of the assembled page (headless Chromium; tests/page/run.sh installs their
# npm packages on first use).
# Run in the native test builds but the ThreadSanitizer one (DARVIA_NATIVE_CHECKS); the JUnit
# report sits with the GoogleTest reports so the summary counts each browser test.
if(DARVIA_NATIVE_CHECKS)
  add_test(NAME page_browser
    COMMAND "${DARVIA_PAGE_DIR}/../tests/page/run.sh" "${DARVIA_ASSEMBLED_PAGE}"
            "${CMAKE_BINARY_DIR}/test-results/page_browser.xml" "${CMAKE_BINARY_DIR}/screenshots")
  # Long (a browser, many pages): started among the first (COST), the short tests run beside it.
  set_tests_properties(page_browser PROPERTIES TIMEOUT 900 COST 900)
endif()
