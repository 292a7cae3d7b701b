# How test programs become ctest tests.
#
# tlm_register_test(<exe> <environment> <on-desktops> [args...]): one test
# named <exe>, or, when <on-desktops> is true, two: <exe>_ru and <exe>_c,
# each under a real process locale: the users' Russian desktop
# (ru_RU.UTF-8) and C.UTF-8. Numbers and dates meet text there; a library that writes
# or reads numbers with the C library follows the process locale, which a
# locale set inside the test would not show. Labels: desktop-ru, desktop-c.
set(TLM_TEST_DESKTOPS "ru=ru_RU.UTF-8" "c=C.UTF-8")

function(tlm_register_test name environment on_desktops)
  if(NOT on_desktops)
    add_test(NAME ${name} COMMAND ${name} ${ARGN})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  foreach(desktop IN LISTS TLM_TEST_DESKTOPS)
    string(REPLACE "=" ";" parts "${desktop}")
    list(GET parts 0 suffix)
    list(GET parts 1 locale)
    add_test(NAME ${name}_${suffix} COMMAND ${name} ${ARGN})
    set_tests_properties(${name}_${suffix} PROPERTIES
      ENVIRONMENT "${environment};LANG=${locale};LC_ALL=${locale};LANGUAGE="
      LABELS "desktop-${suffix}")
  endforeach()
endfunction()
