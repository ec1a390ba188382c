# 32-bit x86 Linux build on a 64-bit Debian machine, so sanitizers and fuzzers
# check the word size every deliverable ships with. Works for g++ (with
# g++-multilib) and clang; libraries come from Debian's i386 multiarch
# packages. The programs run here directly: this is not a cross build.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# find_library and find_package look in /usr/lib/i386-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
