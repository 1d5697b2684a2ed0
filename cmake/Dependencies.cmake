# Third-party libraries as imported targets: dep::curl, dep::cryptopp, dep::minizip,
# dep::pugixml, dep::gtest. The Windows build takes them from the cache that
# scripts/bootstrap fills; the native build uses Debian's -dev packages, except pugixml,
# which bootstrap builds for wide characters.

set(TALVEX_DEPS_DIR "$ENV{TALVEX_DEPS_DIR}" CACHE PATH "Dependency cache written by scripts/bootstrap")
if(NOT TALVEX_DEPS_DIR)
  set(TALVEX_DEPS_DIR /var/cache/talvex-deps CACHE PATH "" FORCE)
endif()
if(NOT EXISTS "${TALVEX_DEPS_DIR}/deps.cmake")
  message(FATAL_ERROR "${TALVEX_DEPS_DIR}/deps.cmake is missing: run scripts/bootstrap first")
endif()
include("${TALVEX_DEPS_DIR}/deps.cmake")

function(talvex_static_lib name lib include)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${lib}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${include}")
endfunction()

if(WIN32)
  talvex_static_lib(dep::curl "${TALVEX_MINGW_CURL}/lib/libcurl.a" "${TALVEX_MINGW_CURL}/include")
  set_target_properties(dep::curl PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt;secur32;advapi32;wldap32;normaliz;iphlpapi")
  talvex_static_lib(dep::cryptopp "${TALVEX_MINGW_CRYPTOPP}/lib/libcryptopp.a"
                    "${TALVEX_MINGW_CRYPTOPP}/include")
  set_target_properties(dep::cryptopp PROPERTIES INTERFACE_COMPILE_DEFINITIONS CRYPTOPP_DISABLE_ASM)
  find_library(TALVEX_MINGW_ZLIB NAMES libz.a z REQUIRED)
  talvex_static_lib(dep::minizip "${TALVEX_MINGW_MINIZIP}/lib/libminizip.a"
                    "${TALVEX_MINGW_MINIZIP}/include")
  set_target_properties(dep::minizip PROPERTIES INTERFACE_LINK_LIBRARIES "${TALVEX_MINGW_ZLIB}")
  talvex_static_lib(dep::pugixml "${TALVEX_MINGW_PUGIXML}/lib/libpugixml.a"
                    "${TALVEX_MINGW_PUGIXML}/include")
  talvex_static_lib(dep::gtest "${TALVEX_MINGW_GTEST}/lib/libgtest.a" "${TALVEX_MINGW_GTEST}/include")
  talvex_static_lib(dep::gtest_main "${TALVEX_MINGW_GTEST}/lib/libgtest_main.a"
                    "${TALVEX_MINGW_GTEST}/include")
  set_target_properties(dep::gtest_main PROPERTIES INTERFACE_LINK_LIBRARIES dep::gtest)
else()
  find_package(CURL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  add_library(dep::curl ALIAS CURL::libcurl)
  add_library(dep::cryptopp ALIAS PkgConfig::CRYPTOPP)
  add_library(dep::minizip ALIAS PkgConfig::MINIZIP)
  talvex_static_lib(dep::pugixml "${TALVEX_NATIVE_PUGIXML}/lib/libpugixml.a"
                    "${TALVEX_NATIVE_PUGIXML}/include")
  add_library(dep::gtest ALIAS GTest::gtest)
  add_library(dep::gtest_main ALIAS GTest::gtest_main)
endif()
# Both builds of pugixml use wide characters.
set_property(TARGET dep::pugixml APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PUGIXML_WCHAR_MODE)
