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

# vrn_layer(SUB below...): the static library vrn_SUB of the subsystem folder
# vrnlib/SUB, linking the layers (and host) below it that it uses.  Its
# headers are seen only through its own include directory, a directory of
# the build tree holding one link, vrnlib/SUB, to the folder: a target finds
# "vrnlib/x/..." only when it links vrn_x, so an include of a layer above
# is refused by the compiler ("No such file or directory").
function(vrn_layer sub)
  set(dir ${CMAKE_BINARY_DIR}/layers/${sub})
  file(MAKE_DIRECTORY ${dir}/vrnlib)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/vrnlib/${sub} ${dir}/vrnlib/${sub} SYMBOLIC)
  add_library(vrn_${sub} STATIC)
  target_include_directories(vrn_${sub} PUBLIC ${dir})
  target_link_libraries(vrn_${sub} PUBLIC ${ARGN})
  target_link_libraries(vrnlib INTERFACE vrn_${sub})
  # Each header of the folder is also compiled alone within the layer, so a
  # header that no source of its own layer includes is held to the order
  # too (and stands on its own includes).
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/vrnlib/${sub}
       ${CMAKE_SOURCE_DIR}/vrnlib/${sub}/*.h)
  set(checks)
  foreach(header ${headers})
    set(check ${dir}/header_checks/${header}.cc)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"vrnlib/${sub}/${header}\"\n")
    list(APPEND checks ${check})
  endforeach()
  if(checks)
    add_library(vrn_${sub}_headers OBJECT ${checks})
    target_link_libraries(vrn_${sub}_headers PRIVATE vrn_${sub})
  endif()
endfunction()

# vrn_sources(src...): add sources of a vrnlib subsystem folder to its layer.
function(vrn_sources)
  get_filename_component(sub ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${ARGN})
    target_sources(vrn_${sub} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
endfunction()
