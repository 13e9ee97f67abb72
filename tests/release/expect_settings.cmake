# One case of the deployment-settings check: the shipped settings with one value replaced, checked
# as `cmake -P cmake/check_settings.cmake` does (MODE=check) or by configuring the whole project
# (MODE=configure). Script mode:
#   cmake -DSOURCE_DIR=<repo> -DWORK=<folder> -DCASE=<name> [-DSETTING=<name> -DVALUE=<value>]
#         [-DEXPECT=<text>|<text>...] [-DMODE=check|configure] -P expect_settings.cmake
# Without EXPECT the settings must pass; with it the check must fail with every text in EXPECT.
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE_DIR}/settings/deployment.conf" _conf)
if(SETTING)
  string(REGEX REPLACE "\n${SETTING} =[^\n]*" "\n${SETTING} = ${VALUE}" _new "${_conf}")
  if(_new STREQUAL _conf AND NOT _conf MATCHES "\n${SETTING} = ${VALUE}\n")
    message(FATAL_ERROR "${CASE}: settings/deployment.conf has no line '${SETTING} = ...'")
  endif()
  set(_conf "${_new}")
endif()
file(MAKE_DIRECTORY "${WORK}")
set(_file "${WORK}/${CASE}.conf")
file(WRITE "${_file}" "${_conf}")

if(MODE STREQUAL "configure")
  file(REMOVE_RECURSE "${WORK}/${CASE}-build")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK}/${CASE}-build" -G Ninja
                          "-DDARVIA_SETTINGS_FILE=${_file}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  file(REMOVE_RECURSE "${WORK}/${CASE}-build")
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSETTINGS=${_file}" -P "${SOURCE_DIR}/cmake/check_settings.cmake"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " _flat "${_out}")  # CMake wraps long messages

if(NOT DEFINED EXPECT OR EXPECT STREQUAL "")
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${CASE}: the settings should pass, but:\n${_out}")
  endif()
  message("${CASE}: passes as expected")
  return()
endif()
if(_rc EQUAL 0)
  message(FATAL_ERROR "${CASE}: the settings passed, expected a failure naming: ${EXPECT}\n${_out}")
endif()
string(REPLACE "|" ";" _wanted "${EXPECT}")
foreach(_text IN LISTS _wanted)
  string(FIND "${_flat}" "${_text}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${CASE}: the message lacks \"${_text}\":\n${_out}")
  endif()
endforeach()
message("${CASE}: stops as expected: ${_flat}")
