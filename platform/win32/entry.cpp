// The program's entry point on Windows: wide-character start-up, then the common AppMain(); the
// handler that ends the program when an exception escapes everything; and the C++ library's
// error raisers.
#include <windows.h>

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>

#include "platform/ui/application.h"
#include "platform/ui/exception.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return AppMain();
}

// The C++ library's default terminate handler prints the escaped exception's demangled type to
// standard error, which a GUI program has not got, and brings the whole demangler (about 45 KB)
// into the executable. The program's own definition keeps the library's out of the static link.
// AppMain() catches every exception, so this only runs on a fault such as a throwing destructor.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx

// Every container and string of the C++ library reports its errors through these functions. The
// library's own versions raise std::logic_error and std::runtime_error and their kin, whose
// messages are reference-counted strings of the library's older ABI: linking them brings that
// whole second string implementation, and the random-device code it carries, into the
// executable (about 50 KB on x86-64, 85 KB on x86). The program's definitions keep the library's
// out of the static link: the errors that carry a message travel as ui::Exception with the
// library's message, the way every other failure reaches the error box; the allocation errors
// keep their standard types. The one message with figures (an index out of range) keeps its
// placeholders. Nothing here raises std::bad_cast, std::bad_typeid or std::bad_exception, so
// their raisers are not defined and their classes stay out too; code that comes to need one
// fails to link (a second definition of the functions below) instead of growing silently.
namespace {
[[noreturn]] void RaiseLibraryError(const char* message) {
    throw ui::Exception(message);
}
}  // namespace

namespace std {
void __throw_bad_alloc() {
    throw bad_alloc();
}
void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}
void __throw_logic_error(const char* message) {
    RaiseLibraryError(message);
}
void __throw_domain_error(const char* message) {
    RaiseLibraryError(message);
}
void __throw_invalid_argument(const char* message) {
    RaiseLibraryError(message);
}
void __throw_length_error(const char* message) {
    RaiseLibraryError(message);
}
void __throw_out_of_range(const char* message) {
    RaiseLibraryError(message);
}
void __throw_out_of_range_fmt(const char* format, ...) {
    RaiseLibraryError(format);
}
void __throw_runtime_error(const char* message) {
    RaiseLibraryError(message);
}
void __throw_range_error(const char* message) {
    RaiseLibraryError(message);
}
void __throw_overflow_error(const char* message) {
    RaiseLibraryError(message);
}
void __throw_underflow_error(const char* message) {
    RaiseLibraryError(message);
}
}  // namespace std

// The exception support of the C++ library keeps its per-thread state through these four
// functions of the threads library, whose static copy brings thread creation, cancellation, read-
// write locks and condition variables with them (about 28 KB). The program creates no thread of
// its own; the definitions below, on the system's own one-time and thread-local storage calls,
// keep the library's out of the static link. As in the library, a value read back leaves the
// calling thread's last-error code as it was; unlike it, no destructor runs when a thread ends
// (the program's one thread ends with the process). Code that comes to start a thread through
// the library fails to link (a second definition of these functions) instead of growing silently.
extern "C" {
int pthread_once(pthread_once_t* once, void (*initialise)()) {
    // 0: not yet started, 1: running on some thread, 2: done.
    if (InterlockedCompareExchange(once, 1, 0) == 0) {
        initialise();
        InterlockedExchange(once, 2);
    }
    while (InterlockedCompareExchange(once, 2, 2) != 2) Sleep(0);
    return 0;
}
int pthread_key_create(pthread_key_t* key, void (*)(void*)) {
    *key = TlsAlloc();
    return *key == TLS_OUT_OF_INDEXES ? EAGAIN : 0;
}
void* pthread_getspecific(pthread_key_t key) {
    const DWORD lastError = GetLastError();
    void* value = TlsGetValue(key);
    SetLastError(lastError);
    return value;
}
int pthread_setspecific(pthread_key_t key, const void* value) {
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : ENOMEM;
}
}
