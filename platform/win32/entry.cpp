// The program's entry point on Windows: wide-character start-up, then the common AppMain(); and
// the handler that ends the program when an exception escapes everything.
#include <windows.h>

#include <cstdlib>
#include <exception>

#include "ui/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return AppMain(); }

// The C++ library's default terminate handler prints the escaped exception's demangled type to
// standard error, which a GUI program has not got, and brings the whole demangler (about 45 KB)
// into the executable. The program's own definition keeps the library's out of the static link.
// AppMain() catches every exception, so this only runs on a fault such as a throwing destructor.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
