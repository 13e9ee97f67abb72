# Reads the deployment settings file and validates every value on its own and against each other.
# Usable in script mode (cmake/check_settings.cmake) as well as at configure time:
#   darvia_read_deployment_settings(<file>)
# sets _setting_serverHost, _setting_apiServer, _setting_serverKey, _setting_serverConfig,
# _setting_contactLine and _setting_expectedPublishers (optional; empty when absent); a bad value
# stops with a message naming the setting (or both settings, when two disagree).
include("${CMAKE_CURRENT_LIST_DIR}/server_config.cmake")

function(darvia_read_deployment_settings DARVIA_SETTINGS_FILE)
  file(STRINGS "${DARVIA_SETTINGS_FILE}" _lines ENCODING UTF-8)
  set(_names serverHost apiServer serverKey serverConfig contactLine)
  set(_optional expectedPublishers)
  set(_setting_expectedPublishers "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT _line MATCHES "^[ \t]*([A-Za-z]+)[ \t]*=(.*)$")
      message(FATAL_ERROR "${DARVIA_SETTINGS_FILE}: line not of the form name = value: ${_line}")
    endif()
    set(_name "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" _value)
    if(NOT _name IN_LIST _names AND NOT _name IN_LIST _optional)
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

  # serverConfig is what RustDesk imports; serverHost and serverKey are what the program checks
  # and shows. They must describe the same server: a key that differs from the server's is the
  # commonest reason a RustDesk client cannot connect.
  darvia_decode_server_config("${_setting_serverConfig}" _cfg)
  if(NOT _cfg_ERROR STREQUAL "")
    message(FATAL_ERROR "Deployment setting 'serverConfig' is no server configuration RustDesk's --config accepts: ${_cfg_ERROR}")
  endif()
  set(_cfg_host_name "${_cfg_HOST}")
  if(_cfg_HOST MATCHES "^(.+):[0-9]+$")  # RustDesk takes host:port as well
    set(_cfg_host_name "${CMAKE_MATCH_1}")
  endif()
  if(NOT _cfg_host_name STREQUAL _setting_serverHost)
    message(FATAL_ERROR "Deployment settings 'serverConfig' and 'serverHost' name different hosts: serverConfig names '${_cfg_HOST}', serverHost is '${_setting_serverHost}'")
  endif()
  # The program binds RustDesk option by option to serverHost with RustDesk's own ports (the ID
  # server on 21116, the relay on 21117 of the same host): an import text that asks for another
  # port or another relay would be bound otherwise than it says, so it is refused here.
  if(NOT _cfg_HOST STREQUAL _setting_serverHost AND NOT _cfg_HOST STREQUAL "${_setting_serverHost}:21116")
    message(FATAL_ERROR "Deployment setting 'serverConfig' names the ID server '${_cfg_HOST}': the program binds RustDesk to serverHost on RustDesk's own port 21116; use a server on that port, or serverHost alone")
  endif()
  if(NOT _cfg_RELAY STREQUAL "" AND NOT _cfg_RELAY STREQUAL _setting_serverHost AND
     NOT _cfg_RELAY STREQUAL "${_setting_serverHost}:21117")
    message(FATAL_ERROR "Deployment setting 'serverConfig' names the relay '${_cfg_RELAY}': the program binds RustDesk's relay to serverHost (port 21117); a relay on another host or port is not supported")
  endif()
  if(NOT _cfg_KEY STREQUAL _setting_serverKey)
    message(FATAL_ERROR "Deployment settings 'serverConfig' and 'serverKey' name different keys: serverConfig carries '${_cfg_KEY}', serverKey is '${_setting_serverKey}'")
  endif()
  if(NOT _cfg_API STREQUAL "" AND NOT _cfg_API STREQUAL _setting_apiServer)
    message(FATAL_ERROR "Deployment settings 'serverConfig' and 'apiServer' name different API servers: serverConfig names '${_cfg_API}', apiServer is '${_setting_apiServer}'")
  endif()

  # expectedPublishers: "name | issuing CA" entries and/or SHA-1 thumbprints separated by ';'. An
  # entry made only of hex digits, blanks and colons is taken for a thumbprint and must have exactly
  # 40 hex digits; any other must name the CA after a '|'.
  foreach(_entry IN LISTS _setting_expectedPublishers)
    string(STRIP "${_entry}" _entry)
    if(_entry STREQUAL "")
      continue()
    endif()
    if(_entry MATCHES "^[0-9A-Fa-f :]+$")
      string(REGEX REPLACE "[ :]" "" _hex "${_entry}")
      string(LENGTH "${_hex}" _len)
      if(NOT _len EQUAL 40)
        message(FATAL_ERROR "Deployment setting 'expectedPublishers': '${_entry}' looks like a certificate thumbprint but is not 40 hex digits (SHA-1)")
      endif()
    elseif(NOT _entry MATCHES "^[^|]*[^| ][^|]*\\|[^|]*[^| ][^|]*$")
      message(FATAL_ERROR "Deployment setting 'expectedPublishers': '${_entry}' names a publisher without its issuing CA: write 'name | CA' (the CA's name or SHA-1 thumbprint) or the signing certificate's thumbprint")
    endif()
  endforeach()

  foreach(_name IN LISTS _names _optional)
    set(_setting_${_name} "${_setting_${_name}}" PARENT_SCOPE)
  endforeach()
endfunction()
