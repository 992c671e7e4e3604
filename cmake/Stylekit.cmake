# Helpers shared by every folder of the build.

# stylekit_library(NAME [DEPS lib...])
# A static library from every .cpp in the calling folder except main.cpp.
# The repository root is the include root: #include "platform/os/text.h".
function(stylekit_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# stylekit_test(DIR [LIBS lib...])
# One GoogleTest executable from every .cpp in tests/DIR, registered with CTest.
function(stylekit_test dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE test_support ${ARG_LIBS} GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  # What the test starts is built with it (stylekit_test_dependencies): the
  # helper programs always, and the phone with everything it is made from
  # when a source reaches into the build tree for a program.
  set_property(GLOBAL APPEND PROPERTY STYLEKIT_TESTS ${name})
  foreach(source IN LISTS sources)
    file(READ ${source} text)
    if(text MATCHES "STYLEKIT_TEST_PROGRAMS\\) \\+ \"/\\.\\./\\.\\./|BuildFile\\(|SourcesOfBuild")
      set_property(GLOBAL APPEND PROPERTY STYLEKIT_TESTS_OF_THE_PHONE ${name})
      break()
    endif()
  endforeach()
  # Tests by kind, so that `ctest -L unit` runs the fast ones: `corpus`
  # reads the picture and package corpus beside the project (and skips
  # without it), `e2e` runs real phone processes (the whole phone folder and
  # the suites that start programs on a phone), `unit` is the rest.
  set(corpus "*Corpus*:GifReader.FirstFramesMatchTheirReferencesWhereOpaque:"
             "JpegReader.TwelveBitSamplesAreRefused")
  string(REPLACE ";" "" corpus "${corpus}")
  set(e2e "*OnAPhone*:WallpaperStartTest.*:ApplicationProcessTest.*:SlideshowChain.*")
  if(dir STREQUAL "phone")
    set(e2e "*")
  endif()
  foreach(kind IN ITEMS unit e2e corpus)
    if(kind STREQUAL "unit")
      set(filter "-${corpus}:${e2e}")
    elseif(kind STREQUAL "e2e")
      set(filter "${e2e}:-${corpus}")
    else()
      set(filter "${corpus}")
    endif()
    # A hung test fails after two minutes instead of holding up the run.
    # PHONE_HEADLESS lets a suite program run headless and alone.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}"
                         PROPERTIES TIMEOUT 120 LABELS ${kind}
                         ENVIRONMENT "STYLEKIT_CORPUS=${STYLEKIT_CORPUS_DIR}"
                         ENVIRONMENT_MODIFICATION "PHONE_HEADLESS=set:1")
  endforeach()
endfunction()

# Called once every target is defined: each test target depends on the
# programs and data it runs, so that building one test target and running
# its tests gives what the whole build gives.
function(stylekit_test_dependencies)
  get_property(tests GLOBAL PROPERTY STYLEKIT_TESTS)
  get_property(phone_tests GLOBAL PROPERTY STYLEKIT_TESTS_OF_THE_PHONE)
  foreach(test IN LISTS tests)
    if(TARGET test_programs)
      add_dependencies(${test} test_programs)
    endif()
  endforeach()
  if(TARGET phone)
    foreach(test IN LISTS phone_tests)
      add_dependencies(${test} phone)
    endforeach()
  endif()
endfunction()

# stylekit_fuzz(NAME [LIBS lib...])
# fuzz/NAME.cpp defines LLVMFuzzerTestOneInput; CTest replays fuzz/seeds/NAME/.
function(stylekit_fuzz name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  if(STYLEKIT_LIBFUZZER)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  add_test(NAME fuzz_replay_${name}
           COMMAND fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/seeds/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 120 LABELS fuzz-replay)
endfunction()

# stylekit_bench(NAME SOURCES... [LIBS lib...])
function(stylekit_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS})
endfunction()

# stylekit_embed: files embedded in programs as byte arrays.
include(${CMAKE_CURRENT_LIST_DIR}/Embed.cmake)
