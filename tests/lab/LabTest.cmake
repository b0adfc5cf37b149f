# Tests that send discovery traffic run inside the LAN lab (tests/lab/README.md).
# include() this file, then register such tests with the functions below. They
# need the fixture "qvlab" that tests/lab/CMakeLists.txt defines (lab_up and
# lab_down), so that directory must be part of the build.
include_guard(GLOBAL)

# Cache entries, not plain variables: include_guard(GLOBAL) skips this file in
# every later directory, and plain variables would stay behind in the first.
set(QV_LAB_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/lab" CACHE INTERNAL "the lab command")
set(QV_LAB_STATE_DIR "${CMAKE_BINARY_DIR}/qvlab" CACHE INTERNAL "state of the lab that ctest brings up")
set(QV_LAB_WIDE_STATE_DIR "${CMAKE_BINARY_DIR}/qvlab-wide" CACHE INTERNAL "state of the /16 lab")
set(QV_LAB_WIDE_HOSTS 4000 CACHE STRING "addresses of the bulk host in the /16 lab (lab up --wide)")

# The /16 lab gets its fixture only once a test asks for it, so that runs
# without such a test do not pay for building it.
function(_qv_lab_wide_fixture)
  get_property(done GLOBAL PROPERTY QV_LAB_WIDE_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY QV_LAB_WIDE_FIXTURE ON)
  add_test(NAME lab_wide_up COMMAND "${QV_LAB_SCRIPT}" up --wide ${QV_LAB_WIDE_HOSTS})
  add_test(NAME lab_wide_down COMMAND "${QV_LAB_SCRIPT}" down)
  set_tests_properties(lab_wide_up PROPERTIES FIXTURES_SETUP qvlab_wide)
  set_tests_properties(lab_wide_down PROPERTIES FIXTURES_CLEANUP qvlab_wide)
  set_tests_properties(lab_wide_up lab_wide_down PROPERTIES
    RESOURCE_LOCK qvlab SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS lab
    ENVIRONMENT "QV_LAB_STATE=${QV_LAB_WIDE_STATE_DIR}")
endfunction()

# qv_add_lab_test(NAME <name> COMMAND <command> [<arg>...]
#                 [USER root|nobody] [PING_GROUP on|off] [WIDE]
#                 [TIMEOUT <seconds>] [WORKING_DIRECTORY <dir>]
#                 [LABELS <label>...] [ENVIRONMENT <VAR=value>...])
#
# Runs the command in the lab's scanner namespace through `lab exec`.
# WIDE: in the /16 lab (10.78.0.0/16, QV_LAB_WIDE_HOSTS bulk addresses)
#   instead of the /24 one; it has its own fixture, qvlab_wide.
# USER (default root): nobody runs it without privileges or capabilities.
# PING_GROUP (default on, as on a typical desktop): whether ICMP datagram
#   sockets are allowed in the scanner namespace while the test runs.
# The command sees QV_LAB_TRUTH, QV_LAB_IFACE, QV_LAB_CIDR and the other
# variables of `lab env`. Exit code 77 reports the test as skipped.
function(qv_add_lab_test)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "WIDE"
    "NAME;USER;PING_GROUP;TIMEOUT;WORKING_DIRECTORY" "COMMAND;LABELS;ENVIRONMENT")
  if(NOT ARG_NAME OR NOT ARG_COMMAND)
    message(FATAL_ERROR "qv_add_lab_test: NAME and COMMAND are required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_add_lab_test(${ARG_NAME}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  # STREQUAL, not if(NOT ...): "off" is a false constant to if().
  if("${ARG_USER}" STREQUAL "")
    set(ARG_USER root)
  endif()
  if("${ARG_PING_GROUP}" STREQUAL "")
    set(ARG_PING_GROUP on)
  endif()
  if(NOT ARG_USER MATCHES "^(root|nobody)$")
    message(FATAL_ERROR "qv_add_lab_test(${ARG_NAME}): USER must be root or nobody")
  endif()
  if(NOT ARG_PING_GROUP MATCHES "^(on|off)$")
    message(FATAL_ERROR "qv_add_lab_test(${ARG_NAME}): PING_GROUP must be on or off")
  endif()
  if("${ARG_TIMEOUT}" STREQUAL "")
    set(ARG_TIMEOUT 120)
  endif()
  set(workdir "")
  if(ARG_WORKING_DIRECTORY)
    set(workdir WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}")
  endif()

  add_test(NAME ${ARG_NAME}
    COMMAND "${QV_LAB_SCRIPT}" exec --user ${ARG_USER} --ping-group ${ARG_PING_GROUP} -- ${ARG_COMMAND}
    ${workdir})
  set(fixture qvlab)
  set(state "${QV_LAB_STATE_DIR}")
  if(ARG_WIDE)
    _qv_lab_wide_fixture()
    set(fixture qvlab_wide)
    set(state "${QV_LAB_WIDE_STATE_DIR}")
  endif()
  set(labels lab ${ARG_LABELS})
  set(env "QV_LAB_STATE=${state}" ${ARG_ENVIRONMENT})
  # ping_group_range belongs to the one scanner namespace: one lab test at a time.
  set_tests_properties(${ARG_NAME} PROPERTIES
    FIXTURES_REQUIRED ${fixture}
    RESOURCE_LOCK qvlab
    SKIP_RETURN_CODE 77
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${labels}"
    ENVIRONMENT "${env}")
endfunction()

# qv_add_lab_gtest(TARGET <gtest executable target> [NAME <name>] [ARGS <arg>...]
#                  [USER ...] [PING_GROUP ...] [TIMEOUT ...] [LABELS ...] [ENVIRONMENT ...])
#
# Runs a whole GoogleTest binary inside the lab as one CTest test (NAME defaults
# to the target's name). Do not also pass the target to gtest_discover_tests:
# the discovered cases would run outside the lab.
function(qv_add_lab_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;NAME" "ARGS")
  if(NOT ARG_TARGET)
    message(FATAL_ERROR "qv_add_lab_gtest: TARGET is required")
  endif()
  if(NOT ARG_NAME)
    set(ARG_NAME ${ARG_TARGET})
  endif()
  qv_add_lab_test(NAME ${ARG_NAME}
    COMMAND $<TARGET_FILE:${ARG_TARGET}> --gtest_color=no ${ARG_ARGS}
    ${ARG_UNPARSED_ARGUMENTS})
endfunction()
