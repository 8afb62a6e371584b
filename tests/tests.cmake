# Unit tests: one GoogleTest program per file in tests/unit/.
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB VESK_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
foreach(test_source ${VESK_UNIT_TESTS})
  get_filename_component(test_name ${test_source} NAME_WE)
  add_executable(${test_name} ${test_source} ${CMAKE_SOURCE_DIR}/tests/unit/support.cpp)
  target_link_libraries(${test_name} PRIVATE vesk_core GTest::gtest GTest::gtest_main)
  if(test_name STREQUAL "universal_test")
    target_sources(${test_name} PRIVATE $<TARGET_OBJECTS:universal>)
  endif()
  gtest_discover_tests(${test_name} DISCOVERY_TIMEOUT 60)
endforeach()

# Language-level programs with their expected output inline.
add_test(NAME lang_runner_selftest
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/lang/runner_selftest.py)
add_test(NAME lang
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/lang/run_lang.py
          --vesk $<TARGET_FILE:vesk> --lib ${CMAKE_SOURCE_DIR}/lib ${CMAKE_SOURCE_DIR}/tests/lang)

# Link names of the deliverables.
add_test(NAME link_names
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/link_names.py
          --vesk $<TARGET_FILE:vesk> --run ${CMAKE_BINARY_DIR}/run.o --universal ${CMAKE_BINARY_DIR}/universal.o)

# The program finds its library from the build tree and from an install.
add_test(NAME library_paths
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/library_paths.py
          --vesk $<TARGET_FILE:vesk> --cmake ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR})

# Whole programs written as users write them, with the output they must print.
add_test(NAME programs
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/programs/run_programs.py
          --vesk $<TARGET_FILE:vesk> --lib ${CMAKE_SOURCE_DIR}/lib)
