// What the program does when std::terminate is reached (an exception escaped, or an invariant
// broke): it ends at once with std::abort, as libstdc++'s default handler does after describing the
// exception on standard error. A GUI program has no standard error to describe it on, and that
// description brings the C++ name demangler (about 45 KB) into the executable; this definition takes
// the default handler's place at link time. Linked into the program only: the test programs keep
// the description in their crash reports.
#include <cstdlib>
#include <exception>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
#endif
