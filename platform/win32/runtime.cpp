// The program's own definitions of C++ runtime functions whose library versions would bring large
// parts of the static libraries into the executable. Only the program links this file.
#include <windows.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/ui/exception.h"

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
// their raisers are not defined and their classes stay out too. Code that comes to need one
// brings the library's member in beside these: the plain link then fails (a second definition),
// and the link-map check of every build, the release's included, names the member.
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

// The exception support of the C++ library keeps its per-thread state through four functions of
// the threads library, and guards its emergency memory pool and its thread-local storage table
// with its mutexes; the static copy of that library brings thread creation, cancellation,
// read-write locks, condition variables and timed waits with them (about 32 KB). The program
// creates no thread of its own; the definitions below, on the system's own one-time and
// thread-local storage calls and on an atomic word, keep the library's out of the static link. As
// in the library, a value read back leaves the calling thread's last-error code as it was; unlike
// it, no destructor runs when a thread ends (the program's one thread ends with the process), and a
// mutex is only ever of the default kind, made without attributes: the runtime's own are. Code that
// comes to start a thread or to make a mutex through the library brings the library's members in,
// and the link fails or the link-map check names them, as for the raisers above.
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

namespace {
constexpr pthread_mutex_t kMutexFree = PTHREAD_MUTEX_INITIALIZER;
constexpr pthread_mutex_t kMutexHeld = 0;
}  // namespace

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
    if (attributes != nullptr) return ENOTSUP;
    *mutex = kMutexFree;
    return 0;
}
int pthread_mutex_destroy(pthread_mutex_t* mutex) {
    return *mutex == kMutexHeld ? EBUSY : 0;
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    std::atomic_ref<pthread_mutex_t> state(*mutex);
    for (;;) {
        pthread_mutex_t expected = kMutexFree;
        if (state.compare_exchange_strong(expected, kMutexHeld, std::memory_order_acquire))
            return 0;
        // A recursive or error-checking mutex set up by its static initialiser would need the
        // library's own code.
        if (expected != kMutexHeld) return EINVAL;
        Sleep(0);
    }
}
int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    std::atomic_ref<pthread_mutex_t> state(*mutex);
    pthread_mutex_t expected = kMutexHeld;
    return state.compare_exchange_strong(expected, kMutexFree, std::memory_order_release) ? 0
                                                                                          : EPERM;
}
}
