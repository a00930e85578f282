# One place that sets the warnings of every target of ours.
function(ku_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
  if(KU_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
