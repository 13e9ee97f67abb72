# Reads the deployment settings file, validates every value, and generates a header that
# compiles them in. A bad value stops the configuration with a message naming the setting.
set(DARVIA_SETTINGS_FILE "${CMAKE_SOURCE_DIR}/settings/deployment.conf" CACHE FILEPATH "Deployment settings")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DARVIA_SETTINGS_FILE}")

include("${CMAKE_CURRENT_LIST_DIR}/deployment_settings.cmake")
darvia_read_deployment_settings("${DARVIA_SETTINGS_FILE}")
set(_names serverHost apiServer serverKey serverConfig contactLine expectedPublishers)

set(DARVIA_SERVER_HOST "${_setting_serverHost}")
set(DARVIA_API_SERVER "${_setting_apiServer}")
set(DARVIA_SERVER_KEY "${_setting_serverKey}")
set(DARVIA_SERVER_CONFIG "${_setting_serverConfig}")
set(DARVIA_CONTACT_LINE "${_setting_contactLine}")

# C++ string literals: escape backslashes and quotes, and keep non-ASCII bytes as they are (UTF-8 source).
function(_darvia_cxx_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
foreach(_name IN LISTS _names)
  _darvia_cxx_literal(_lit_${_name} "${_setting_${_name}}")
endforeach()
set(DARVIA_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${DARVIA_GENERATED_DIR}/deployment_settings.h" CONTENT
"#pragma once
// Generated from settings/deployment.conf at configure time. Do not edit.
namespace darvia::settings {
inline constexpr const char* serverHost = ${_lit_serverHost};
inline constexpr const char* apiServer = ${_lit_apiServer};
inline constexpr const char* serverKey = ${_lit_serverKey};
inline constexpr const char* serverConfig = ${_lit_serverConfig};
inline constexpr const char* contactLine = ${_lit_contactLine};
inline constexpr const char* expectedPublishers = ${_lit_expectedPublishers};
}  // namespace darvia::settings
" @ONLY)
