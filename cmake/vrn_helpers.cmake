# vrn_test(NAME src...): one GoogleTest executable registered with CTest.
# Tests link the whole package library and run on the headless back end.
function(vrn_test name)
  if(NOT VRN_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vrnlib GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# vrn_sources(src...): add sources of a vrnlib subsystem folder to the library.
function(vrn_sources)
  foreach(src ${ARGN})
    target_sources(vrnlib PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
endfunction()
