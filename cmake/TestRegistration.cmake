# How test programs become ctest tests.
#
# Every test carries one of the labels that pick what to run:
#   logic      no application object, no window: milliseconds
#   gui        windows on Qt's offscreen platform (the program's TApplication)
#   sim        the simulated meter on the real libusb 0.1 (tlm_add_sim_test)
#   packaging  the Debian packages and the installed program
#   soak       long runs that watch memory
#   fuzz       the fuzz targets (their own build, fuzz/)
#   wayland    window tests once more as clients of a headless weston
#   xvfb       window tests once more on a real X server (xvfb-run)
#
# tlm_register_test(<exe> <environment> <labels> <on-desktops> [args...]):
# one test named <exe>, or, when <on-desktops> is true, two: <exe>_ru and
# <exe>_c, each under a real process locale: the users' Russian desktop
# (ru_RU.UTF-8) and C.UTF-8. Numbers and dates meet text there; a library
# that writes or reads numbers with the C library follows the process locale,
# which a locale set inside the test would not show. Those two carry the
# labels desktop-ru and desktop-c as well. <on-desktops> EVERY adds a third,
# <exe>_en under en_US.UTF-8 (label desktop-en): the tests that a file reads
# the same on every desktop.
set(TLM_TEST_DESKTOPS "ru=ru_RU.UTF-8" "c=C.UTF-8")
set(TLM_TEST_EVERY_DESKTOP ${TLM_TEST_DESKTOPS} "en=en_US.UTF-8")

# tlm_own_homes(<test> <out-var>): the environment that gives a test folders
# of its own in place of the user's (~/.local/share/tlm holds the real journal,
# ~/.config/tlm the real settings). It goes first in a test's ENVIRONMENT, so a
# test that names its own folders after it keeps them.
function(tlm_own_homes test out)
  set(home ${CMAKE_BINARY_DIR}/test-homes/${test})
  set(${out} "XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache" PARENT_SCOPE)
endfunction()

function(tlm_register_test name environment labels on_desktops)
  if(NOT on_desktops)
    add_test(NAME ${name} COMMAND ${name} ${ARGN})
    tlm_own_homes(${name} homes)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${homes};${environment}" LABELS "${labels}")
    return()
  endif()
  set(desktops ${TLM_TEST_DESKTOPS})
  if(on_desktops STREQUAL "EVERY")
    set(desktops ${TLM_TEST_EVERY_DESKTOP})
  endif()
  foreach(desktop IN LISTS desktops)
    string(REPLACE "=" ";" pair "${desktop}")
    list(GET pair 0 suffix)
    list(GET pair 1 locale)
    add_test(NAME ${name}_${suffix} COMMAND ${name} ${ARGN})
    tlm_own_homes(${name}_${suffix} homes)
    set_tests_properties(${name}_${suffix} PROPERTIES
      ENVIRONMENT "${homes};${environment};LANG=${locale};LC_ALL=${locale};LANGUAGE="
      LABELS "${labels};desktop-${suffix}")
  endforeach()
endfunction()

# tlm_add_test(<exe> logic|gui [DESKTOPS|EVERY_DESKTOP] [args...]): a test
# program of the suite; gui ones run on the offscreen platform.
function(tlm_add_test name kind)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "DESKTOPS;EVERY_DESKTOP" "" "")
  set(desktops ${ARG_DESKTOPS})
  if(ARG_EVERY_DESKTOP)
    set(desktops EVERY)
  endif()
  tlm_register_test(${name} "QT_QPA_PLATFORM=offscreen" "${kind}" "${desktops}" ${ARG_UNPARSED_ARGUMENTS})
endfunction()

# tlm_add_wayland_test(<exe> <gtest filter> [ENVIRONMENT <var=value>...]): the
# tests of a window program that the filter picks, once more as test
# <exe>_wayland on Qt's Wayland platform, as clients of a weston of their own
# (headless back end, private runtime folder and socket) that
# tests/support/run-under-weston.sh starts and stops around them; under the
# users' Russian locale. Placement and "stays above" are the compositor's
# there, not the program's.
function(tlm_add_wayland_test name filter)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "ENVIRONMENT")
  add_test(NAME ${name}_wayland
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-under-weston.sh $<TARGET_FILE:${name}> --gtest_filter=${filter})
  tlm_own_homes(${name}_wayland homes)
  set_tests_properties(${name}_wayland PROPERTIES
    ENVIRONMENT "${homes};${ARG_ENVIRONMENT};LANG=ru_RU.UTF-8;LC_ALL=ru_RU.UTF-8;LANGUAGE="
    LABELS "wayland;desktop-ru" TIMEOUT 300)
endfunction()

# tlm_add_xvfb_test(<exe> [args...]): the window program once more as test
# <exe>_xvfb on Qt's X11 platform, on an X server of its own that xvfb-run
# starts and stops around it; under the users' Russian locale.
function(tlm_add_xvfb_test name)
  add_test(NAME ${name}_xvfb
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}> ${ARGN})
  tlm_own_homes(${name}_xvfb homes)
  set_tests_properties(${name}_xvfb PROPERTIES
    ENVIRONMENT "${homes};QT_QPA_PLATFORM=xcb;LANG=ru_RU.UTF-8;LC_ALL=ru_RU.UTF-8;LANGUAGE="
    LABELS "xvfb;desktop-ru" TIMEOUT 300)
endfunction()
