# QLM_SANITIZE: empty, "address,undefined" or "thread"; applies to every target of the build.
set(QLM_SANITIZE "" CACHE STRING "Sanitizers for the whole build (address,undefined or thread)")
if(QLM_SANITIZE)
  add_compile_options(-fsanitize=${QLM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QLM_SANITIZE})
endif()
add_compile_options(-Wall -Wextra)
