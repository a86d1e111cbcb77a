# Shared build settings: warnings, sanitizers and the helpers that each folder uses
# to declare its library, its tests and its fuzz targets.

set(KESTORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)

# The undefined-behaviour checks leave out float-to-integer casts out of range and division of a
# float by zero unless asked for; hostile files reach both through dates and scales.
set(KESTORA_UB_CHECKS undefined,float-cast-overflow,float-divide-by-zero)
if(KESTORA_SANITIZE)
  add_compile_options(-fsanitize=address,${KESTORA_UB_CHECKS} -fno-omit-frame-pointer -fno-sanitize-recover=${KESTORA_UB_CHECKS})
  add_link_options(-fsanitize=address,${KESTORA_UB_CHECKS})
endif()
if(KESTORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KESTORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,${KESTORA_UB_CHECKS} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,${KESTORA_UB_CHECKS})
endif()

# Where the sanitizers run, leaks are checked; the suppressions name only allocation functions of
# the system libraries that keep reachable memory until the process ends. The same options are
# in the test presets (CMakePresets.json), which is what reaches the GoogleTest programs.
set(KESTORA_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1")

function(kestora_target_defaults target)
  target_compile_options(${target} PRIVATE ${KESTORA_WARNINGS})
endfunction()

# kestora_module(NAME DEPS dep...): a library made of every source file in the calling folder
# (not below it). A folder that has no sources yet is an INTERFACE library.
function(kestora_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(has_cpp FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    kestora_target_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# kestora_test(NAME [GUI] LIBS lib...): one GoogleTest program made of every *.cpp in the calling
# folder; each test case becomes a ctest test. Tests run headless with the offscreen platform;
# GUI programs get a QApplication, the others a QCoreApplication.
function(kestora_test name)
  cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
  if(T_GUI)
    set(support kestora_testsupport_gui)
  else()
    set(support kestora_testsupport)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${support})
  kestora_target_defaults(${name})
  # One variable only: gtest_discover_tests splits its PROPERTIES at every ';', so a list would
  # reach the tests as its first entry (the sanitizer options come from the test presets).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kestora_fuzz(NAME SOURCE file SEEDS dir LIBS lib...): a fuzz entry point defining
# LLVMFuzzerTestOneInput. In fuzz builds it is a libFuzzer program whose test runs a bounded
# fuzzing session over the seeds; in other builds a small driver replays every seed (and the
# matching corpus folder, when given and present) as a test.
function(kestora_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;SEEDS;CORPUS" "LIBS" ${ARGN})
  if(KESTORA_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    # libFuzzer adds what it finds to its first corpus folder: give it one in the build tree so
    # the seeds kept in the project stay as they were made.
    set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}-found)
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${name} COMMAND ${name} -runs=20000 -max_total_time=60 ${found} ${F_SEEDS})
    set_property(GLOBAL APPEND PROPERTY KESTORA_FUZZ_TARGETS ${name})
  else()
    add_executable(${name} ${F_SOURCE} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set(dirs ${F_SEEDS})
    if(F_CORPUS)
      list(APPEND dirs ${F_CORPUS})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${dirs})
  endif()
  kestora_target_defaults(${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KESTORA_SANITIZER_ENV}")
endfunction()
