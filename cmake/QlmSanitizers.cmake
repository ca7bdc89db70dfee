# QLM_SANITIZE: empty, "address,undefined" or "thread"; applies to every target of the build.
set(QLM_SANITIZE "" CACHE STRING "Sanitizers for the whole build (address,undefined or thread)")
if(QLM_SANITIZE)
  add_compile_options(-fsanitize=${QLM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QLM_SANITIZE})
endif()
add_compile_options(-Wall -Wextra)
# Every preset turns this on, so a warning in our code stops the build; a bare configure
# (another compiler, a packager's flags) keeps warnings as warnings.
option(QLM_WERROR "Treat compiler warnings in this project's targets as errors" OFF)
if(QLM_WERROR)
  add_compile_options(-Werror)
endif()
