# Writes the time stamp that the release executable carries (its PE header's TimeDateStamp) into
# OUTPUT, rewriting the file only when the value changes, so that a relink happens exactly when the
# stamp changes. Script mode:
#   cmake -DSOURCE_DIR=<repository> -DOUTPUT=<file> -P source_date.cmake
# The stamp is SOURCE_DATE_EPOCH when it is set, else the commit time of the checked-out commit,
# else 0: two builds of one commit carry the same stamp, whenever and wherever they are made.
foreach(_var SOURCE_DIR OUTPUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "source_date.cmake: ${_var} is not set")
  endif()
endforeach()

set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(_epoch STREQUAL "")
  find_program(_git git)
  if(_git)
    execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      set(_epoch "")
    endif()
  endif()
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  set(_epoch 0)
endif()

set(_old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL "${_epoch}")
  file(WRITE "${OUTPUT}" "${_epoch}")
endif()
