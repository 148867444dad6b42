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
set(FL_TEST_BATCH 8 CACHE STRING "test files compiled in one batch (0: a folder's all, OFF: none)")

# check_test_batches: every folder's test files in other batches than the build's (all in one, in
# their order and reversed), for errors only; check_test_files_alone: each test file on its own.
add_custom_target(check_test_batches)
add_custom_target(check_test_files_alone)

# What every compile of a folder's test files uses: the folder's library, what its tests use
# besides, GoogleTest, no optimisation.
function(fl_test_settings target folder)
  target_compile_options(${target} PRIVATE -O0)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batched file's test fixtures in anonymous namespaces look like a header's to GCC.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${target} PRIVATE ${folder} ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    FL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" FL_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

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
    # it tests is the folder's library, built as configured. FL_TEST_BATCH is the number of
    # test files in a batch (0: all of a folder's in one, OFF: each file alone).
    if(FL_TEST_BATCH OR FL_TEST_BATCH STREQUAL "0")
      set_target_properties(${F_NAME}_test PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FL_TEST_BATCH})
    endif()
    fl_test_settings(${F_NAME}_test ${F_NAME} ${test_deps})
    add_test(NAME ${F_NAME} COMMAND ${F_NAME}_test --gtest_brief=1)
    set_tests_properties(${F_NAME} PROPERTIES ENVIRONMENT "FL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

    # Whether the folder's test files can be batched in any way: all of them in one batch, in
    # their order and in the reverse order, so that every two files are compiled together both
    # ways round (check_test_batches), and each file on its own, so that none needs another
    # before it (check_test_files_alone). Compiled for errors only, never linked: in one batch a name two files define
    # is an error whether it would have clashed there or, not static, only at the link.
    set(reversed ${tests})
    list(REVERSE reversed)
    foreach(check together reversed alone)
      set(lib ${F_NAME}_test_${check})
      if(check STREQUAL "reversed")
        add_library(${lib} OBJECT EXCLUDE_FROM_ALL ${reversed})
      else()
        add_library(${lib} OBJECT EXCLUDE_FROM_ALL ${tests})
      endif()
      if(NOT check STREQUAL "alone")
        set_target_properties(${lib} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
      endif()
      if(check STREQUAL "alone")
        add_dependencies(check_test_files_alone ${lib})
      else()
        add_dependencies(check_test_batches ${lib})
      endif()
      fl_test_settings(${lib} ${F_NAME} ${test_deps})
      target_compile_options(${lib} PRIVATE -fsyntax-only)
      set_target_properties(${lib} PROPERTIES CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/syntax-only)
    endforeach()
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
