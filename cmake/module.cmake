# brymoral_module(<name> [DEPS targets...] [TEST_DEPS targets...] [PROGRAM <exe> MAIN <file>])
#
# One library per folder: every *.cpp of the folder and of its sub-folders goes into the static
# library <name>_lib, except *_test.cpp (the test program <name>_tests, one CTest test per case),
# *_bench.cpp (the benchmark program <name>_bench, built but not run by the tests), *_testing.cpp
# (test support, compiled once into both programs) and the MAIN file of a program (a path below
# the folder).
set(BRYMORAL_WARNINGS -Wall -Wextra -Wpedantic)

function(brymoral_module name)
  cmake_parse_arguments(M "" "PROGRAM;MAIN" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  set(bench_sources)
  set(testing_sources)
  foreach(file IN LISTS sources)
    get_filename_component(base ${file} NAME)
    if(base MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${file})
    elseif(base MATCHES "_testing\\.cpp$")
      list(APPEND testing_sources ${file})
    elseif(base MATCHES "_bench\\.cpp$")
      list(APPEND bench_sources ${file})
    elseif(M_MAIN AND file STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/${M_MAIN}")
    else()
      list(APPEND lib_sources ${file})
    endif()
  endforeach()

  add_library(${name}_lib STATIC ${lib_sources})
  set_target_properties(${name}_lib PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name}_lib PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name}_lib PRIVATE ${BRYMORAL_WARNINGS})
  target_link_libraries(${name}_lib PUBLIC ${M_DEPS})

  if(M_PROGRAM)
    add_executable(${M_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/${M_MAIN})
    target_compile_options(${M_PROGRAM} PRIVATE ${BRYMORAL_WARNINGS})
    target_link_libraries(${M_PROGRAM} PRIVATE ${name}_lib)
    set_target_properties(${M_PROGRAM} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    add_dependencies(${M_PROGRAM} placeholder_assets)
  endif()

  set(testing_target)
  if(testing_sources AND (BRYMORAL_TESTS OR BRYMORAL_BENCHMARKS))
    set(testing_target ${name}_testing)
    add_library(${testing_target} OBJECT ${testing_sources})
    target_compile_options(${testing_target} PRIVATE ${BRYMORAL_WARNINGS})
    target_link_libraries(${testing_target} PUBLIC ${name}_lib ${M_TEST_DEPS})
  endif()

  if(BRYMORAL_TESTS AND test_sources)
    add_executable(${name}_tests ${test_sources})
    target_compile_options(${name}_tests PRIVATE ${BRYMORAL_WARNINGS})
    target_link_libraries(${name}_tests PRIVATE ${name}_lib ${testing_target} ${M_TEST_DEPS} GTest::gmock
                          GTest::gtest_main)
    add_dependencies(${name}_tests placeholder_assets)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 300)
  endif()

  if(BRYMORAL_BENCHMARKS AND bench_sources)
    add_executable(${name}_bench ${bench_sources})
    target_link_libraries(${name}_bench PRIVATE ${name}_lib ${testing_target} benchmark::benchmark
                          benchmark::benchmark_main)
  endif()
endfunction()
