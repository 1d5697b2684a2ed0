# Deployment values of the program, written into one generated header. The defaults are
# development values; a release build sets its own. The package signature key and IV can
# come from a key file kept outside the repository (TALVEX_SIGNATURE_KEY_FILE), holding
# the lines "PackageSignatureKey=<32 hex digits>" and "PackageSignatureIV=<32 hex digits>".

set(TALVEX_UPDATE_SERVER "http://127.0.0.1:8080" CACHE STRING
    "Update server: scheme, host and optional port, no trailing slash (development value)")
set(TALVEX_SCHEMA_BASE_URL "http://schemas.talvex.example" CACHE STRING
    "Scheme and host of the schema server written into Version.xml (development value)")
set(TALVEX_UPDATEINFO_SCHEMA_HOST "schemas.talvex.example" CACHE STRING
    "Host of the schema location written into UpdateInfo.xml (development value)")
set(TALVEX_PACKAGE_SIGNATURE_KEY "000102030405060708090A0B0C0D0E0F" CACHE STRING
    "Package signature key, 32 hex digits (development value)")
set(TALVEX_PACKAGE_SIGNATURE_IV "F0E0D0C0B0A090807060504030201000" CACHE STRING
    "Package signature initialisation vector, 32 hex digits (development value)")
set(TALVEX_SIGNATURE_KEY_FILE "" CACHE FILEPATH
    "Optional file with the package signature key and IV; overrides the two values above")
set(TALVEX_INSTALLER_PUBLISHER "Talvex Development Publisher" CACHE STRING
    "Signer name that the installer tool's code signature must carry (development value)")

set(TALVEX_TRUSTED_ROOTS "" CACHE STRING
    "Linux host only: PEM files of further trusted code-signing roots, separated by ;")
set(TALVEX_TLS_CA_FILE "" CACHE STRING
    "Linux host only: PEM file of further CAs trusted for the update server's TLS certificate")
if(WIN32 AND NOT "${TALVEX_TLS_CA_FILE}" STREQUAL "")
  # Schannel would then check the server against this file alone, not the system store.
  message(FATAL_ERROR "TALVEX_TLS_CA_FILE applies to the Linux host build only; "
                      "the Windows build trusts the system's ROOT store")
endif()

set(_key "${TALVEX_PACKAGE_SIGNATURE_KEY}")
set(_iv "${TALVEX_PACKAGE_SIGNATURE_IV}")
if(TALVEX_SIGNATURE_KEY_FILE)
  file(STRINGS "${TALVEX_SIGNATURE_KEY_FILE}" _lines)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^PackageSignatureKey=([0-9A-Fa-f]+)$")
      set(_key "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^PackageSignatureIV=([0-9A-Fa-f]+)$")
      set(_iv "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

# "0A1B..." -> "0x0A, 0x1B, ..."
function(talvex_hex_bytes out hex what)
  string(LENGTH "${hex}" _len)
  if(NOT _len EQUAL 32 OR NOT hex MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${what} must be 32 hexadecimal digits")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " _bytes "${hex}")
  string(REGEX REPLACE ", $" "" _bytes "${_bytes}")
  set(${out} "${_bytes}" PARENT_SCOPE)
endfunction()
talvex_hex_bytes(TALVEX_KEY_BYTES "${_key}" "PackageSignatureKey")
talvex_hex_bytes(TALVEX_IV_BYTES "${_iv}" "PackageSignatureIV")

foreach(_v TALVEX_UPDATE_SERVER TALVEX_SCHEMA_BASE_URL TALVEX_UPDATEINFO_SCHEMA_HOST
           TALVEX_INSTALLER_PUBLISHER TALVEX_TRUSTED_ROOTS TALVEX_TLS_CA_FILE)
  if("${${_v}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${_v} must not hold quotes or backslashes")
  endif()
endforeach()
string(REGEX REPLACE "/+$" "" TALVEX_UPDATE_SERVER_TRIMMED "${TALVEX_UPDATE_SERVER}")

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/build_settings.h" @ONLY)
