# Shared compile settings and the helpers every folder uses to declare
# libraries, tests and fuzz targets.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

if(QV_SANITIZE OR QV_FUZZ)
  # GCC's "undefined" leaves out float-cast-overflow (a NaN or out-of-range
  # double converted to an integer); name it for both compilers. Every finding
  # ends the run: a shift by the width or more, a signed overflow, a bad cast.
  set(qv_sanitizers address,undefined,float-cast-overflow)
  add_compile_options(-fsanitize=${qv_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${qv_sanitizers})
  # The engine's invariant checks (QV_ASSERT, engine/vm/check.h).
  add_compile_definitions(QV_CHECKS)
endif()
if(QV_FUZZ)
  # Coverage for everything; only the fuzz_ executables link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(NOT WIN32)
  # 64-bit file offsets (off_t, fseeko) in 32-bit builds too, as the Windows
  # build has through the runtime's *i64 functions.
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()

if(WIN32)
  # 32-bit Windows 95/NT era target; wide APIs are chosen explicitly where used.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
  # No runtime DLLs beside the executables.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# qv_test(NAME SOURCES... [LIBS libs...] [GUI])
# A GoogleTest executable run as one CTest test (natively, or through the
# Wine wrapper in the windows build). GUI tests get an Xvfb display.
function(qv_test name)
  if(QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qv_gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()

# qv_fuzz(NAME SOURCES... [LIBS libs...])
# A libFuzzer target named fuzz_<NAME>; its seed corpus lives in
# tests/fuzz/corpus/<NAME>/. Built only in the fuzz preset.
function(qv_fuzz name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
endfunction()
