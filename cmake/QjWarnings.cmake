# Warning flags shared by every target of the project.
add_library(qj_warnings INTERFACE)
target_compile_options(qj_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${QJ_WERROR}>:-Werror>)
