# Helpers that give every target of ours the same language level and warnings.
include_guard(GLOBAL)

function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# qv_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose headers are included as "module/file.h" from src/.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qv_warnings(${name})
endfunction()

# qv_test(name SOURCES ... [DEPS ...])
# A GoogleTest binary whose cases become separate CTest tests.
function(qv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  qv_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# qv_fuzz_target(name SOURCES ... [DEPS ...] [CORPUS dir])
# A function LLVMFuzzerTestOneInput(data, size) built two ways: under CTest as a
# bounded replay of its seed corpus plus random mutations (works with g++), and,
# with -DQV_FUZZ_ENGINE=libfuzzer, as a real libFuzzer binary.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/driver.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  qv_warnings(${name})
  set(corpus "")
  if(ARG_CORPUS)
    set(corpus "${ARG_CORPUS}")
  endif()
  add_test(NAME fuzz.${name} COMMAND ${name} --runs=20000 --seconds=20 ${corpus})
endfunction()
