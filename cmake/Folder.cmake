# fl_folder(NAME <target> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# DEPS are the libraries the folder's code uses: only folders below it (see the root
# CMakeLists.txt), so the project's libraries form a stack without cycles. TEST_DEPS are
# what its tests use besides (the UI test driver, the service stand-in).
#
# Makes the folder's library from every .cpp in it (and in its subfolders that
# have no CMakeLists.txt of their own), except main.cpp, *_test.cpp and
# *_fuzz.cpp. The *_test.cpp files build into one GoogleTest binary,
# <target>_test, registered with CTest. With FUZZ=ON each *_fuzz.cpp becomes a
# libFuzzer program <target>_<name>_fuzz, run briefly by CTest from its seeds.
function(fl_folder)
  cmake_parse_arguments(F "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  set(deps ${F_DEPS})
  set(test_deps ${F_TEST_DEPS})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(srcs)
  set(tests)
  set(fuzzers)
  foreach(f ${all})
    get_filename_component(n ${f} NAME)
    if(n MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(n MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzers ${f})
    elseif(n STREQUAL "main.cpp")
    else()
      list(APPEND srcs ${f})
    endif()
  endforeach()

  if(srcs)
    add_library(${F_NAME} STATIC ${srcs})
    target_include_directories(${F_NAME} PUBLIC ${CMAKE_SOURCE_DIR} ${FL_GENERATED_DIR})
    target_link_libraries(${F_NAME} PUBLIC ${deps})
  else()
    add_library(${F_NAME} INTERFACE)
    target_include_directories(${F_NAME} INTERFACE ${CMAKE_SOURCE_DIR} ${FL_GENERATED_DIR})
    target_link_libraries(${F_NAME} INTERFACE ${deps})
  endif()

  if(tests AND NOT FUZZ)
    add_executable(${F_NAME}_test ${tests})
    # Test code is compiled in batches and unoptimised: it is most of the build, and what
    # it tests is the folder's library, built as configured.
    set_target_properties(${F_NAME}_test PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${F_NAME}_test PRIVATE -O0)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A batched file's test fixtures in anonymous namespaces look like a header's to GCC.
      target_compile_options(${F_NAME}_test PRIVATE -Wno-subobject-linkage)
    endif()
    target_link_libraries(${F_NAME}_test PRIVATE ${F_NAME} ${test_deps} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${F_NAME}_test PRIVATE
      FL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" FL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${F_NAME} COMMAND ${F_NAME}_test --gtest_brief=1)
    set_tests_properties(${F_NAME} PROPERTIES ENVIRONMENT "FL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()

  # Each *_fuzz.cpp is a program <target>_<name>_fuzz with a brief run as a test of that
  # name, from its seeds (fuzz/corpus/<program>). With FUZZ=ON it is a libFuzzer program;
  # in the AddressSanitizer build it runs without the fuzzing engine: its seeds and a fixed
  # series of their mutations (fuzz/replay_main.cpp), so the test run needs no second,
  # clang-built copy of the libraries. What a run finds goes to a folder of the build,
  # never into the seeds.
  set(replay OFF)
  if(SANITIZE MATCHES "address" AND NOT FUZZ)
    set(replay ON)
  endif()
  if(FUZZ OR replay)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/held-back)
    foreach(f ${fuzzers})
      get_filename_component(n ${f} NAME_WE)
      set(prog ${F_NAME}_${n})
      set(work ${CMAKE_BINARY_DIR}/fuzz-work/${prog})
      file(MAKE_DIRECTORY ${work})
      set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${prog})
      if(NOT IS_DIRECTORY ${seeds})
        set(seeds)
      endif()
      if(FUZZ)
        add_executable(${prog} ${f})
        target_link_libraries(${prog} PRIVATE ${F_NAME} -fsanitize=fuzzer)
        set(run ${prog} -max_total_time=5 -rss_limit_mb=2048 -timeout=25 ${work} ${seeds})
      else()
        add_executable(${prog} ${f} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
        target_link_libraries(${prog} PRIVATE ${F_NAME})
        set(run ${prog} --runs 3000 --seconds 10 --crash-file ${work}/crash ${seeds})
      endif()
      # A target listed in fuzz/held-back finds a known fault within seconds: it is built,
      # but its brief run waits for the fix.
      file(STRINGS ${CMAKE_SOURCE_DIR}/fuzz/held-back held REGEX "^${prog}( |$)")
      if(held)
        message(STATUS "fuzz target ${prog} held back: ${held}")
      else()
        add_test(NAME ${prog} COMMAND ${run})
      endif()
    endforeach()
  endif()
endfunction()
