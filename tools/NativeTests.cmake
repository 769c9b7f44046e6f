# Native test programs of the tools (tests/tools/<name>/ builds <name>_tests in
# the native build folder) are run by the outer ctest directly, without Wine.
file(GLOB native_test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/*)
foreach(d IN LISTS native_test_dirs)
  if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt)
    get_filename_component(n ${d} NAME)
    add_test(NAME ${n}_tests COMMAND ${QV_NATIVE_DIR}/tests/${n}/${n}_tests --gtest_color=no)
    set_tests_properties(${n}_tests PROPERTIES LABELS native TIMEOUT 300)
  endif()
endforeach()
