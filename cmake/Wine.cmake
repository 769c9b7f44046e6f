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
#                     [RESOURCE_LOCK <lock>] [FIXTURES_REQUIRED ...]
#                     [OWN_PREFIX_CASES <gtest filter>])
# One GoogleTest program for one folder of tests/, run through Wine by ctest.
# GUI marks programs that open windows: they need the X display that the test
# command provides.  OWN_PREFIX runs the program's cases, one at a time, in a
# Wine prefix of their own (the folder's "wineprefix"), where no other test
# changes files or registry while they compare the prefix before and after.
#
# All other tests share the build tree's Wine prefix, and with it what Wine
# keeps for the whole prefix: the registry (file types, the restart list, the
# uninstall entries, WIN.INI's settings), the services and the desktop.  A
# program whose cases read back such state, or change what others read,
# holds a RESOURCE_LOCK named after that state.  OWN_PREFIX_CASES runs the
# cases of a gtest filter (without "-") one at a time in the folder's prefix
# of their own instead, for state that parallel writers lose by Wine's own
# doing (a value that each process reads, extends and writes back whole);
# they hold no other lock, since they touch nothing of the shared prefix.
function(qv_add_windows_test)
  cmake_parse_arguments(T "GUI;OWN_PREFIX" "NAME;OWN_PREFIX_CASES;RESOURCE_LOCK"
    "SOURCES;LIBS;LABELS;FIXTURES_REQUIRED" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock)
  # Folders as the Windows program sees them (Wine maps / to drive Z:), and as
  # Linux paths for starting native helpers such as the amplifier simulator.
  target_compile_definitions(${T_NAME} PRIVATE
    QV_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}" QV_BINARY_DIR="Z:${CMAKE_BINARY_DIR}"
    QV_NATIVE_DIR_UNIX="${QV_NATIVE_DIR}" QV_WINEPREFIX_UNIX="${QV_WINEPREFIX}")
  set(props LABELS "windows" TIMEOUT 300)
  # Fixtures (ctest tests that prepare files) run before any case of the program.
  if(T_FIXTURES_REQUIRED)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES_REQUIRED}")
  endif()
  set(own_prefix ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
  set(own_prefix_props ENVIRONMENT "QV_TEST_WINEPREFIX=${own_prefix}" RESOURCE_LOCK "${own_prefix}")
  set(shared_props)
  if(T_OWN_PREFIX)
    if(T_RESOURCE_LOCK OR T_OWN_PREFIX_CASES)
      message(FATAL_ERROR "${T_NAME}: OWN_PREFIX already runs the cases one at a time; give no lock")
    endif()
    set(shared_props ${own_prefix_props})
  elseif(T_RESOURCE_LOCK)
    set(shared_props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()

  set(filter "*")
  if(T_OWN_PREFIX_CASES)
    if(T_OWN_PREFIX_CASES MATCHES "-")
      message(FATAL_ERROR "${T_NAME}: OWN_PREFIX_CASES takes a filter without \"-\"")
    endif()
    qv_discover_cases(${T_NAME} "${T_OWN_PREFIX_CASES}" ${props} ${own_prefix_props})
    set(filter "-${T_OWN_PREFIX_CASES}")
  endif()
  qv_discover_cases(${T_NAME} "${filter}" ${props} ${shared_props})
endfunction()

# The cases of a gtest filter as ctest tests with the given properties.  Each
# test case runs as its own ctest test (and Wine process), so ctest -j spreads
# them over the cores; the list is read when ctest runs, not at build.
function(qv_discover_cases target filter)
  gtest_discover_tests(${target}
    TEST_FILTER "${filter}"
    EXTRA_ARGS --gtest_color=no
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${ARGN})
endfunction()
