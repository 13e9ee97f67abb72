# The footer's contact line is HTML-escaped when the build fills it into the page: a separate
# configuration of page/page.cmake with a contact line full of markup checks the escaping.
add_test(NAME page_contact_line
         COMMAND "${CMAKE_COMMAND}" -S "${dir}/contact_line" -B "${CMAKE_BINARY_DIR}/contact-line-check"
                 -G "${CMAKE_GENERATOR}" -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
set_tests_properties(page_contact_line PROPERTIES TIMEOUT 120)

# The page is minified at configure time (page/minify_page.py): what it removes, what it keeps and
# the pages it refuses.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME page_minify COMMAND "${Python3_EXECUTABLE}" "${dir}/minify_page_test.py")
  set_tests_properties(page_minify PROPERTIES TIMEOUT 120)
endif()
