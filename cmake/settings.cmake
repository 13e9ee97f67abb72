# Reads the deployment settings file, validates every value, and generates a header that
# compiles them in. A bad value stops the configuration with a message naming the setting.
set(DARVIA_SETTINGS_FILE "${CMAKE_SOURCE_DIR}/settings/deployment.conf" CACHE FILEPATH "Deployment settings")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DARVIA_SETTINGS_FILE}")

file(STRINGS "${DARVIA_SETTINGS_FILE}" _lines ENCODING UTF-8)
set(_names serverHost apiServer serverKey serverConfig contactLine)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT _line MATCHES "^[ \t]*([A-Za-z]+)[ \t]*=(.*)$")
    message(FATAL_ERROR "${DARVIA_SETTINGS_FILE}: line not of the form name = value: ${_line}")
  endif()
  set(_name "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" _value)
  if(NOT _name IN_LIST _names)
    message(FATAL_ERROR "${DARVIA_SETTINGS_FILE}: unknown setting '${_name}'")
  endif()
  set(_setting_${_name} "${_value}")
endforeach()
foreach(_name IN LISTS _names)
  if(NOT DEFINED _setting_${_name})
    message(FATAL_ERROR "Deployment setting '${_name}' is missing in ${DARVIA_SETTINGS_FILE}")
  endif()
endforeach()

# serverHost: a DNS host name (dot-separated labels of 1..63 letters, digits and inner hyphens).
string(LENGTH "${_setting_serverHost}" _len)
if(_len EQUAL 0 OR _len GREATER 253)
  message(FATAL_ERROR "Deployment setting 'serverHost' must be a host name of 1 to 253 characters (got '${_setting_serverHost}')")
endif()
string(REPLACE "." ";" _labels "${_setting_serverHost}")
if(_setting_serverHost MATCHES "(^\\.)|(\\.$)|(\\.\\.)")
  message(FATAL_ERROR "Deployment setting 'serverHost' must be a host name (got '${_setting_serverHost}')")
endif()
foreach(_label IN LISTS _labels)
  string(LENGTH "${_label}" _len)
  if(_len GREATER 63 OR NOT _label MATCHES "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "Deployment setting 'serverHost' must be a host name (got '${_setting_serverHost}')")
  endif()
endforeach()

# apiServer: https://host[:port], no path, query or fragment (a single trailing slash is not allowed either).
if(NOT _setting_apiServer MATCHES "^https://([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*)(:[0-9]+)?$")
  message(FATAL_ERROR "Deployment setting 'apiServer' must be an https:// URL with a host and no path (got '${_setting_apiServer}')")
endif()

# serverKey: 44 characters of standard Base64 that decode to exactly 32 bytes (one '=' of padding;
# the last data character carries no stray bits).
string(LENGTH "${_setting_serverKey}" _len)
if(NOT _len EQUAL 44 OR NOT _setting_serverKey MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
  message(FATAL_ERROR "Deployment setting 'serverKey' must be 44 characters of standard Base64 decoding to 32 bytes (got '${_setting_serverKey}')")
endif()

# serverConfig: one non-empty line, not starting with '=' (RustDesk silently ignores a padded export).
if(_setting_serverConfig STREQUAL "")
  message(FATAL_ERROR "Deployment setting 'serverConfig' must not be empty")
endif()
if(_setting_serverConfig MATCHES "^=")
  message(FATAL_ERROR "Deployment setting 'serverConfig' must not start with '=': RustDesk ignores such an import text; paste the export without its leading '=' padding")
endif()
if(_setting_serverConfig MATCHES "[\r\n]")
  message(FATAL_ERROR "Deployment setting 'serverConfig' must be a single line")
endif()

if(_setting_contactLine STREQUAL "")
  message(FATAL_ERROR "Deployment setting 'contactLine' must not be empty")
endif()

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
}  // namespace darvia::settings
" @ONLY)
