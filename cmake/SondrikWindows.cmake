# The Windows build, cross-built here with mingw-w64 (cmake/toolchains/mingw-w64-x86_64.cmake) and
# tested under Wine: what the project takes from the host, since no Windows package of it exists.
#
# - Resources (the event log's message table, the lister's version information) with windres.
# - nlohmann/json, header-only: the host's headers, through a folder of their own, so that the
#   host's /usr/include (glibc) never lands on the cross compiler's include path.
# - GoogleTest, built from Debian's source (/usr/src/googletest) with the cross compiler.

enable_language(RC)

# Windows 7 and later (GetTickCount64, TOKEN_ELEVATION, inet_ntop); no min/max macros; lean headers.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)

find_path(SONDRIK_HOST_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT SONDRIK_HOST_NLOHMANN_JSON)
  message(FATAL_ERROR "nlohmann/json.hpp not found in /usr/include (Debian: nlohmann-json3-dev)")
endif()
set(_sondrik_json_include ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${_sondrik_json_include})
file(CREATE_LINK ${SONDRIK_HOST_NLOHMANN_JSON}/nlohmann ${_sondrik_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${_sondrik_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(BUILD_TESTING)
  set(SONDRIK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for Windows")
  if(NOT EXISTS ${SONDRIK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's source is not at ${SONDRIK_GOOGLETEST_SOURCE} (Debian: googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SONDRIK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # googletest names its targets GTest::gtest and GTest::gtest_main itself, as find_package does.
endif()
