# Every Windows test program runs through Wine, in a Wine prefix of this build
# tree (never the user's own), with nothing downloaded, asked, or written into
# the user's desktop.
find_program(WINE_EXECUTABLE NAMES wine REQUIRED)
find_program(WINESERVER_EXECUTABLE NAMES wineserver64 wineserver
  PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine)
set(QV_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# qv_add_windows_test(NAME <name> SOURCES ... [LIBS ...] [GUI] [OWN_PREFIX] [LABELS ...]
#                     [FIXTURES_REQUIRED ...])
# One GoogleTest program for one folder of tests/, run through Wine by ctest.
# GUI marks programs that open windows: they need the X display that the test
# command provides.  OWN_PREFIX runs the program's cases, one at a time, in a
# Wine prefix of their own (the folder's "wineprefix"), where no other test
# changes files or registry while they compare the prefix before and after.
function(qv_add_windows_test)
  cmake_parse_arguments(T "GUI;OWN_PREFIX" "NAME" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;FIXTURES_REQUIRED" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock)
  # Folders as the Windows program sees them (Wine maps / to drive Z:), and as
  # Linux paths for starting native helpers such as the amplifier simulator.
  target_compile_definitions(${T_NAME} PRIVATE
    QV_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}" QV_BINARY_DIR="Z:${CMAKE_BINARY_DIR}"
    QV_NATIVE_DIR_UNIX="${QV_NATIVE_DIR}" QV_WINEPREFIX_UNIX="${QV_WINEPREFIX}")
  set(props LABELS "windows" TIMEOUT 300)
  if(T_OWN_PREFIX)
    if(T_RESOURCE_LOCK)
      message(FATAL_ERROR "${T_NAME}: OWN_PREFIX already runs the cases one at a time; give no RESOURCE_LOCK")
    endif()
    set(T_RESOURCE_LOCK ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
    list(APPEND props ENVIRONMENT "QV_TEST_WINEPREFIX=${T_RESOURCE_LOCK}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  # Fixtures (ctest tests that prepare files) run before any case of the program.
  if(T_FIXTURES_REQUIRED)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES_REQUIRED}")
  endif()
  # Each test case runs as its own ctest test (and Wine process), so ctest -j
  # spreads them over the cores; the list is read when ctest runs, not at build.
  gtest_discover_tests(${T_NAME}
    EXTRA_ARGS --gtest_color=no
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()
