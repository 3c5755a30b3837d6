# sorvane_warnings: the warning flags every target of ours is built with, linked PRIVATE so they stay with
# our own sources. Warnings fail the build; distribution builds (debian/rules) turn that off, as a newer
# compiler there may warn where ours does not.
option(SORVANE_WERROR "Fail the build on a compiler warning" ON)

add_library(sorvane_warnings INTERFACE)
target_compile_options(sorvane_warnings INTERFACE -Wall -Wextra $<$<BOOL:${SORVANE_WERROR}>:-Werror>)
