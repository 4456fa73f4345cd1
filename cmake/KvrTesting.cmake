find_package(GTest REQUIRED)

# Under Wine the tests share one prefix, made once before the first of them.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${KVR_WINEPREFIX} WINEARCH=${KVR_WINEARCH}
           WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
           sh -c "test -f \"\$WINEPREFIX/system.reg\" || ${KVR_WINE} wineboot --init")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
endif()

# kvr_add_test(NAME SOURCES ... LIBS ... [QT] [LINUX | WINDOWS])
# QT tests use Qt Test's own main; the others GoogleTest's. Every test runs on
# the offscreen platform and knows where the built tools are. LINUX tests need
# what only the Linux build has (the simulators on pseudo-terminals, the HTTPS
# server inside the test, POSIX files and access lists); the Windows build,
# whose tests run under Wine, leaves them out. WINDOWS tests check Windows'
# own services and exist only there.
function(kvr_add_test name)
  cmake_parse_arguments(ARG "QT;LINUX;WINDOWS" "" "SOURCES;LIBS" ${ARGN})
  if((ARG_LINUX AND WIN32) OR (ARG_WINDOWS AND NOT WIN32))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE
    KVR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    KVR_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 300
    FIXTURES_REQUIRED wine
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
