# qv_qt_test(name SOURCES ... [DEPS ...])
# A GoogleTest binary that runs its cases inside a QApplication on the
# offscreen platform, with a private 0700 runtime folder and the small IEEE
# registry of the row tests as the one on this computer.
include_guard(GLOBAL)

set(QV_QT_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/qt-test-runtime)
file(MAKE_DIRECTORY ${QV_QT_TEST_RUNTIME_DIR})
file(CHMOD ${QV_QT_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(qv_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/ui/qt_test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Test GTest::gtest GTest::gmock)
  qv_warnings(${name})
  target_compile_definitions(${name} PRIVATE QV_TEST_IEEE_DATA="${PROJECT_SOURCE_DIR}/tests/rows/fixtures/ieee")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  # Not QV_QT_TEST_RUNTIME_DIR: this function may run in a folder other
  # than the one that first included this file and set it.
  qv_discovered_tests_environment(${name}
    "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/qt-test-runtime")
endfunction()
