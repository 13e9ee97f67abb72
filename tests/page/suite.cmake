# The footer's contact line is HTML-escaped when the build fills it into the page: a separate
# configuration of page/page.cmake with a contact line full of markup checks the escaping.
add_test(NAME page_contact_line
         COMMAND "${CMAKE_COMMAND}" -S "${dir}/contact_line" -B "${CMAKE_BINARY_DIR}/contact-line-check"
                 -G "${CMAKE_GENERATOR}" -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
set_tests_properties(page_contact_line PROPERTIES TIMEOUT 120)
