# pellitrane_add_test(NAME SOURCES... LIBS ...): one GoogleTest executable,
# its cases registered with CTest one by one.
function(pellitrane_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PELLITRANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PELLITRANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PELLITRANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
