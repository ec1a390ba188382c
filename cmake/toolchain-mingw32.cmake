# Cross build for 32-bit Windows with Debian's mingw-w64 (posix thread model,
# so std::thread and friends exist; everything is linked statically).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QV_MINGW_TRIPLET i686-w64-mingw32)

set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLET}-windres)

# Static dependency builds made by scripts/build-mingw-deps.
set(QV_MINGW_PREFIX "$ENV{QV_MINGW_PREFIX}" CACHE PATH "mingw dependency prefix")
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLET} ${QV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Prefer static archives over import libraries.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a)

# Tests run under 32-bit Wine through the project's wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
