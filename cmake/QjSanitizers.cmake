# QJ_SANITIZE: the Linux build under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer, every finding fatal. Applies to every target of the project;
# tests get the run-time options from qj_sanitizer_environment().
option(QJ_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)

if(QJ_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "QJ_SANITIZE is for the Linux build")
  endif()
  set(QJ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${QJ_SANITIZER_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${QJ_SANITIZER_FLAGS})
  # Any finding fails the test, leaks included; the suppressions name leaks of the system
  # libraries only. Each allocation's stack is unwound in full: Debian's Qt has no frame pointers,
  # and a suppression can then name the Qt function that leaks, not its whole library.
  set(QJ_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=1:fast_unwind_on_malloc=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/linux/lsan.supp:print_suppressions=0:exitcode=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=1")
endif()

# g++ 12 under -fsanitize=null (and nonnull-attribute, returns-nonnull-attribute) no longer folds
# "member-function pointer != nullptr" for a non-null pointer, so a static_assert over a
# definition's click handlers stops being a constant expression. Nothing else tells a missing
# handler from a present one at compile time, so those three checks (only those) are left out of
# the sources that assert on a definition.
#   qj_constant_definition_checks(<source>...)   in the directory that compiles the sources
function(qj_constant_definition_checks)
  if(QJ_SANITIZE)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS
      -fno-sanitize=null,nonnull-attribute,returns-nonnull-attribute)
  endif()
endfunction()

# The run-time options for every test of the calling directory (registered by the end of it,
# whoever registers them; the GoogleTest cases get them from qj_add_gtest).
function(qj_sanitizer_environment)
  if(QJ_SANITIZE)
    cmake_language(DEFER CALL _qj_set_sanitizer_environment)
  endif()
endfunction()

function(_qj_set_sanitizer_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(NOT tests)
    return()
  endif()
  set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${QJ_SANITIZER_ENVIRONMENT})
endfunction()
