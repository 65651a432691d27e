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

# kx_program(NAME SOURCES... LIBS ...) builds one deliverable at bin/NAME,
# installed in bin/. Its usage text is NAME.usage beside its code (see
# kx_usage).
function(kx_program name)
  cmake_parse_arguments(KX "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KX_SOURCES})
  target_link_libraries(${name} PRIVATE ${KX_LIBS})
  kx_usage(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.usage)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# kx_usage(TARGET USAGE_FILE [PAGE]): the program answers --help with the
# usage text of USAGE_FILE (kept beside its code) and --version with the
# kit's version; the same file makes its manual page PAGE.1 (default: the
# program's name), installed in section 1.
function(kx_usage target usage_file)
  get_filename_component(usage ${usage_file} ABSOLUTE)
  set(program ${target})
  if(ARGC GREATER 2)
    set(program ${ARGV2})
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_usage.cc)
  set(page ${CMAKE_BINARY_DIR}/man/man1/${program}.1)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DUSAGE=${usage} -DOUT=${source} -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/usage_source.cmake
    DEPENDS ${usage} ${PROJECT_SOURCE_DIR}/cmake/usage_source.cmake VERBATIM)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DUSAGE=${usage} -DOUT=${page} -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/usage_man.cmake
    DEPENDS ${usage} ${PROJECT_SOURCE_DIR}/cmake/usage_man.cmake VERBATIM)
  target_sources(${target} PRIVATE ${source})
  add_custom_target(${target}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION share/man/man1)
endfunction()

# kx_fuzz_target(NAME SOURCES... LIBS ...) builds one libFuzzer target when
# KX_FUZZ is on (clang only); cmake/fuzz.sh builds and runs it.
function(kx_fuzz_target name)
  if(NOT KX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(KX "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KX_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${KX_LIBS})
endfunction()
