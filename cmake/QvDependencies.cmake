# Third-party libraries, all from Debian packages. Natively they come from the
# -dev packages; for mingw, zlib comes from libz-mingw-w64-dev and the rest from
# scripts/build-mingw-deps (static libraries under QV_MINGW_PREFIX).
# Every consumer links the qv:: targets, never the packages' own names.

if(WIN32)
  # Static zlib: its import library would make every program and the control
  # need zlib1.dll at run time. Drop an import library cached before this rule.
  set(ZLIB_USE_STATIC_LIBS ON)
  if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")
    unset(ZLIB_LIBRARY_RELEASE CACHE)
  endif()
endif()
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(TIFF REQUIRED)

add_library(qv_zlib INTERFACE)
target_link_libraries(qv_zlib INTERFACE ZLIB::ZLIB)
add_library(qv_jpeg INTERFACE)
target_link_libraries(qv_jpeg INTERFACE JPEG::JPEG)
add_library(qv_png INTERFACE)
target_link_libraries(qv_png INTERFACE PNG::PNG qv_zlib)
add_library(qv_lzma INTERFACE)
target_link_libraries(qv_lzma INTERFACE LibLZMA::LibLZMA)
add_library(qv_tiff INTERFACE)
target_link_libraries(qv_tiff INTERFACE TIFF::TIFF)
if(WIN32)
  # Static libtiff needs its codecs' libraries after it: hang them on the
  # library itself, so they follow it even when another target named them first.
  set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_LIBRARIES qv_jpeg qv_lzma qv_zlib)
  target_compile_definitions(qv_lzma INTERFACE LZMA_API_STATIC)
endif()
add_library(qv::zlib ALIAS qv_zlib)
add_library(qv::jpeg ALIAS qv_jpeg)
add_library(qv::png ALIAS qv_png)
add_library(qv::lzma ALIAS qv_lzma)
add_library(qv::tiff ALIAS qv_tiff)

# Boost.Regex 1.81 is header-only. The mingw build must not see /usr/include,
# so it gets a folder that holds only a link to the boost headers.
set(QV_BOOST_ROOT /usr/include/boost)
if(NOT EXISTS ${QV_BOOST_ROOT}/regex.hpp)
  message(FATAL_ERROR "Boost.Regex headers missing: run scripts/setup")
endif()
set(qv_boost_dir ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${qv_boost_dir})
file(CREATE_LINK ${QV_BOOST_ROOT} ${qv_boost_dir}/boost SYMBOLIC)
add_library(qv_boost_regex INTERFACE)
target_include_directories(qv_boost_regex SYSTEM INTERFACE ${qv_boost_dir})
target_compile_definitions(qv_boost_regex INTERFACE BOOST_REGEX_STANDALONE)
add_library(qv::boost_regex ALIAS qv_boost_regex)

# GoogleTest: the system package natively, Debian's sources for mingw.
add_library(qv_gtest_main INTERFACE)
if(WIN32)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_link_libraries(qv_gtest_main INTERFACE gtest_main gmock)
elseif(NOT QV_FUZZ)
  find_package(GTest REQUIRED)
  target_link_libraries(qv_gtest_main INTERFACE GTest::gtest_main GTest::gmock)
endif()
