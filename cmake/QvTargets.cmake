# Helpers that give every target of ours the same language level and warnings.
include_guard(GLOBAL)

# "libfuzzer" (clang only) builds the fuzz targets as coverage-guided
# libFuzzer binaries and instruments all code for them (scripts/fuzz does
# this); empty builds them as bounded replays for CTest.
set(QV_FUZZ_ENGINE "" CACHE STRING "Fuzzing engine of the fuzz targets: empty or libfuzzer")
if(QV_FUZZ_ENGINE STREQUAL "libfuzzer")
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang 16 reports __cpp_concepts as 201907 while libstdc++ 12 shows
  # <expected> only from 202002 on: a mismatch of those two versions. clang
  # implements what <expected> needs, so the fuzz build claims the newer value.
  add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
  # scripts/fuzz reads the targets and their seed corpora from this list.
  set(QV_FUZZ_LIST "${CMAKE_BINARY_DIR}/fuzz_targets.tsv")
  file(WRITE "${QV_FUZZ_LIST}" "")
elseif(NOT QV_FUZZ_ENGINE STREQUAL "")
  message(FATAL_ERROR "QV_FUZZ_ENGINE must be empty or libfuzzer, not ${QV_FUZZ_ENGINE}")
endif()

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
  # Each case gets its own bound, so that a hang fails fast instead of holding CI.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# qv_discovered_tests_environment(target VAR=value...)
# Gives every test that gtest_discover_tests found in `target` these variables.
# Discovery's own PROPERTIES flattens a list value, so ENVIRONMENT with two
# variables would lose all but the first: instead a file that CTest reads
# after the discovered tests sets the property on each of them.
function(qv_discovered_tests_environment target)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  set(environment "${ARGN}")
  file(GENERATE OUTPUT "${file}" CONTENT
"foreach(test IN LISTS ${target}_TESTS)
  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${environment}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# qv_fuzz_target(name SOURCES ... [DEPS ...] [CORPUS dir])
# A function LLVMFuzzerTestOneInput(data, size) built two ways: by default
# under CTest as a bounded replay of its seed corpus plus random mutations
# (works with g++), and with -DQV_FUZZ_ENGINE=libfuzzer as a libFuzzer binary
# that scripts/fuzz runs from the corpus.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(QV_FUZZ_ENGINE STREQUAL "libfuzzer")
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    file(APPEND "${QV_FUZZ_LIST}" "${name}\t${CMAKE_CURRENT_BINARY_DIR}/${name}\t${ARG_CORPUS}\n")
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/driver.cpp)
    add_test(NAME fuzz.${name} COMMAND ${name} --runs=20000 --seconds=20 ${ARG_CORPUS})
    # The replay stops itself after 20 s; the margin covers a loaded machine.
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  qv_warnings(${name})
endfunction()

