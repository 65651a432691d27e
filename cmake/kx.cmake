# kx_test(NAME SOURCES... LIBS ...) builds one GoogleTest executable and
# registers its tests with CTest. End-to-end tests find the built programs and
# the sources through dos/testing.h (KX_BIN_DIR and KX_SOURCE_DIR override).
function(kx_test name)
  cmake_parse_arguments(KX "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KX_SOURCES})
  target_link_libraries(${name} PRIVATE ${KX_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# kx_program(NAME SOURCES... LIBS ...) builds one deliverable at bin/NAME.
function(kx_program name)
  cmake_parse_arguments(KX "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KX_SOURCES})
  target_link_libraries(${name} PRIVATE ${KX_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()
