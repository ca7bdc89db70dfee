# The launcher's build settings. The defaults build a development launcher that talks to
# the stand-in services on 127.0.0.1 and trusts only the keys tools/devserver/dev-keys
# makes on first use (into QLM_DEV_KEYS_DIR, which git ignores).
set(QLM_GAME_SERVER_URL "https://127.0.0.1:8443" CACHE STRING "Game server base URL (no trailing slash)")
set(QLM_ACCOUNT_URL "https://127.0.0.1:8443/account" CACHE STRING "Account backend base URL (no trailing slash)")
set(QLM_RELEASE_SIGNING_KEY "" CACHE STRING "Ed25519 release public key, 64 hex digits; empty: the development key")
set(QLM_SERVICE_CA_CERT "" CACHE FILEPATH "PEM file of the service CA, embedded; empty: the development CA")
set(QLM_KNOWN_LAUNCHER_DIGESTS "" CACHE STRING "SHA-256 digests of earlier launcher builds for this platform (list)")
option(QLM_LOCAL_SIGN_IN_TEST "Sign in against plain HTTP on 127.0.0.1:8080 and skip updates" OFF)
set(QLM_LAUNCHER_BUILD 16 CACHE STRING "This launcher's build number")
# The version the player reads: on the screen, in the program's version information and in
# the installer's entry in the system's list of programs. The build number is its last part.
set(QLM_LAUNCHER_VERSION "1.0.${QLM_LAUNCHER_BUILD}")
if(NOT QLM_LAUNCHER_BUILD MATCHES "^[0-9]+$" OR QLM_LAUNCHER_BUILD GREATER 65535)
  # A version resource holds each part in 16 bits.
  message(FATAL_ERROR "QLM_LAUNCHER_BUILD must be a whole number up to 65535")
endif()
string(REPLACE "." "," QLM_LAUNCHER_VERSION_PARTS "${QLM_LAUNCHER_VERSION},0")
# The hooks that tests drive a launcher through (recorded notifications, recorded frames, a
# stepped clock); a player's build holds none of them.
option(QLM_TEST_HOOKS "Build the test hooks into the launcher" OFF)
# The fonts are read where the player's system keeps them; the built-in font stands in
# for any that is missing.
if(WIN32)
  set(font_regular "C:\\Windows\\Fonts\\arial.ttf")
  set(font_bold "C:\\Windows\\Fonts\\arialbd.ttf")
  set(font_display "C:\\Windows\\Fonts\\georgiab.ttf")
else()
  set(font_regular "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")
  set(font_bold "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf")
  set(font_display "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf")
endif()
set(QLM_FONT_REGULAR "${font_regular}" CACHE STRING "Regular sans-serif font")
set(QLM_FONT_BOLD "${font_bold}" CACHE STRING "Bold sans-serif font")
set(QLM_FONT_DISPLAY "${font_display}" CACHE STRING "Bold serif font for titles")
set(QLM_BUILTIN_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH "Font file embedded as the shell's built-in font")
set(QLM_DEV_KEYS_DIR "${CMAKE_SOURCE_DIR}/.dev/keys" CACHE PATH "Where the development keys live")

if(QLM_RELEASE_SIGNING_KEY STREQUAL "" OR QLM_SERVICE_CA_CERT STREQUAL "")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/devserver/dev-keys ${QLM_DEV_KEYS_DIR}
                  RESULT_VARIABLE keys_result)
  if(NOT keys_result EQUAL 0)
    message(FATAL_ERROR "Could not make the development keys in ${QLM_DEV_KEYS_DIR}")
  endif()
endif()
if(QLM_RELEASE_SIGNING_KEY STREQUAL "")
  file(READ ${QLM_DEV_KEYS_DIR}/release.pub.hex QLM_RELEASE_SIGNING_KEY_VALUE)
  string(STRIP "${QLM_RELEASE_SIGNING_KEY_VALUE}" QLM_RELEASE_SIGNING_KEY_VALUE)
else()
  set(QLM_RELEASE_SIGNING_KEY_VALUE ${QLM_RELEASE_SIGNING_KEY})
endif()
if(NOT QLM_RELEASE_SIGNING_KEY_VALUE MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "QLM_RELEASE_SIGNING_KEY must be 64 hex digits")
endif()
string(LENGTH "${QLM_RELEASE_SIGNING_KEY_VALUE}" key_length)
if(NOT key_length EQUAL 64)
  message(FATAL_ERROR "QLM_RELEASE_SIGNING_KEY must be 64 hex digits")
endif()
if(QLM_SERVICE_CA_CERT STREQUAL "")
  set(QLM_SERVICE_CA_CERT_FILE ${QLM_DEV_KEYS_DIR}/ca.pem)
else()
  set(QLM_SERVICE_CA_CERT_FILE ${QLM_SERVICE_CA_CERT})
endif()

# Known digests become a C++ initialiser list of string literals.
set(QLM_KNOWN_LAUNCHER_DIGESTS_INIT "")
foreach(digest IN LISTS QLM_KNOWN_LAUNCHER_DIGESTS)
  string(APPEND QLM_KNOWN_LAUNCHER_DIGESTS_INIT "\"${digest}\", ")
endforeach()
list(LENGTH QLM_KNOWN_LAUNCHER_DIGESTS QLM_KNOWN_LAUNCHER_DIGESTS_COUNT)
if(QLM_LOCAL_SIGN_IN_TEST)
  set(QLM_LOCAL_SIGN_IN_TEST_VALUE true)
else()
  set(QLM_LOCAL_SIGN_IN_TEST_VALUE false)
endif()

# Paths become C++ string literals: a Windows path's backslashes are escaped.
foreach(font REGULAR BOLD DISPLAY)
  string(REPLACE "\\" "\\\\" QLM_FONT_${font}_LITERAL "${QLM_FONT_${font}}")
  string(REPLACE "\"" "\\\"" QLM_FONT_${font}_LITERAL "${QLM_FONT_${font}_LITERAL}")
endforeach()

set(QLM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${QLM_GENERATED_DIR}/build_settings.h @ONLY)
# The packaging scripts read the version from here (scripts/package-windows).
file(CONFIGURE OUTPUT ${QLM_GENERATED_DIR}/launcher_version.txt CONTENT "${QLM_LAUNCHER_VERSION}\n")
