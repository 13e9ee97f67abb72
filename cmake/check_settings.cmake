# Checks a deployment settings file without building: every value on its own and serverConfig
# against serverHost, serverKey and apiServer. Script mode:
#   cmake -DSETTINGS=<file> -P cmake/check_settings.cmake    (default: settings/deployment.conf)
# Exit status 0 and "deployment settings: <file> is consistent" when they are; else the message
# that configuring the build would stop with.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SETTINGS)
  get_filename_component(SETTINGS "${CMAKE_CURRENT_LIST_DIR}/../settings/deployment.conf" ABSOLUTE)
endif()
if(NOT EXISTS "${SETTINGS}")
  message(FATAL_ERROR "no settings file ${SETTINGS}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/deployment_settings.cmake")
darvia_read_deployment_settings("${SETTINGS}")
message("deployment settings: ${SETTINGS} is consistent")
