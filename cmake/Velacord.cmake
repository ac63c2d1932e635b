# Shared build helpers. Every area uses these so that tests, fuzzers and
# benchmarks are registered the same way everywhere.
include_guard(GLOBAL)

set(VELACORD_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# velacord_require(<find_package args...> DEBIAN <package>)
# A dependency that is missing stops configuration with the package to install.
macro(velacord_require name)
  cmake_parse_arguments(_vr "" "DEBIAN" "COMPONENTS" ${ARGN})
  if(_vr_COMPONENTS)
    find_package(${name} QUIET COMPONENTS ${_vr_COMPONENTS})
  else()
    find_package(${name} QUIET)
  endif()
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install the Debian package '${_vr_DEBIAN}' (scripts/setup does this)")
  endif()
endmacro()

# velacord_require_pkg(<prefix> <pkg-config module> DEBIAN <package>)
# Creates the imported target PkgConfig::<prefix>.
function(velacord_require_pkg prefix module)
  cmake_parse_arguments(_vp "" "DEBIAN" "" ${ARGN})
  find_package(PkgConfig QUIET)
  if(NOT PkgConfig_FOUND)
    message(FATAL_ERROR "pkg-config not found: install the Debian package 'pkg-config'")
  endif()
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package '${_vp_DEBIAN}' (scripts/setup does this)")
  endif()
endfunction()

if(VELACORD_TESTS)
  velacord_require(GTest DEBIAN libgtest-dev)
  include(GoogleTest)
endif()
if(VELACORD_BENCH)
  velacord_require(benchmark DEBIAN libbenchmark-dev)
endif()

# velacord_test(<name> SOURCES ... LIBS ... [ENV VAR=value ...] [LOCK name])
# One GoogleTest binary; its cases are discovered when ctest runs, so the build
# never executes test code.
function(velacord_test name)
  if(NOT VELACORD_TESTS)
    return()
  endif()
  cmake_parse_arguments(_vt "" "LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${_vt_SOURCES})
  target_link_libraries(${name} PRIVATE ${_vt_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VELACORD_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  if(VELACORD_FUZZ)
    # A test's own sources are never fuzzed, so they go without the fuzzer's coverage
    # instrumentation, and unoptimised: the sanitizers check them the same, the code under
    # test keeps its -O2, and optimising the template instances of gtest, the standard
    # library and JSON was more than half of the sanitized tree's compile time.
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link -O0)
  endif()
  # A list-valued ENVIRONMENT does not survive test discovery (only its first
  # entry arrives), so the variables a test asks for are set by the binary
  # itself, before any test code runs.
  if(_vt_ENV)
    set(_body "#include <cstdlib>\nnamespace {\nstruct TestEnvironment {\n  TestEnvironment() {\n")
    foreach(_kv IN LISTS _vt_ENV)
      string(FIND "${_kv}" "=" _eq)
      if(_eq LESS 1)
        message(FATAL_ERROR "velacord_test(${name}): ENV entry '${_kv}' is not NAME=value")
      endif()
      string(SUBSTRING "${_kv}" 0 ${_eq} _key)
      math(EXPR _eq "${_eq} + 1")
      string(SUBSTRING "${_kv}" ${_eq} -1 _value)
      string(APPEND _body "    setenv(\"${_key}\", \"${_value}\", 1);\n")
    endforeach()
    string(APPEND _body "  }\n} environment;\n}  // namespace\n")
    file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp" CONTENT "${_body}")
    target_sources(${name} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp")
  endif()
  set(_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  # LOCK names what the binary's tests cannot share with each other while they run (ctest
  # runs each in a process of its own, side by side).
  if(_vt_LOCK)
    list(APPEND _props RESOURCE_LOCK ${_vt_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${_props})
endfunction()

# velacord_host_test(<name> SOURCES ... LIBS ... [DEPENDS <target>...])
# A test that starts the dev host program with the real App engine: both are built
# first (and the DEPENDS targets it loads), and the test finds them through
# VELACORD_APP_ENGINE and VELACORD_HOST_PROGRAM.
function(velacord_host_test name)
  cmake_parse_arguments(_vh "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  velacord_test(${name} SOURCES ${_vh_SOURCES} LIBS ${_vh_LIBS})
  if(NOT TARGET ${name})
    return()
  endif()
  add_dependencies(${name} App velacord-host ${_vh_DEPENDS})
  target_compile_definitions(${name} PRIVATE
    VELACORD_APP_ENGINE="$<TARGET_FILE:App>" VELACORD_HOST_PROGRAM="$<TARGET_FILE:velacord-host>")
endfunction()

# velacord_test_whole(<binary>)
# Runs every case of <binary> in one process: in order as <binary>_whole, and
# in two shuffled orders (fixed seeds) as <binary>_whole_shuffled. ctest
# otherwise runs each case in a process of its own, which hides a case that
# leans on the state an earlier one left.
function(velacord_test_whole binary)
  if(NOT VELACORD_TESTS OR NOT TARGET ${binary})
    return()
  endif()
  add_test(NAME ${binary}_whole COMMAND ${binary})
  add_test(NAME ${binary}_whole_shuffled
           COMMAND ${binary} --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=1)
  # As each case alone: windows without a display.
  set_tests_properties(${binary}_whole ${binary}_whole_shuffled PROPERTIES TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# velacord_test_variant(<binary> SUFFIX <suffix> FILTER <gtest filter> ENV VAR=value
#                       [SKIP_WHEN <output text>])
# Registers the cases of <binary> that FILTER selects once more, each as
# <case><suffix>, with ENV set: a switch that forces the code another
# processor would choose, so that one machine checks every variant it can
# run. A case whose output holds SKIP_WHEN counts as skipped.
function(velacord_test_variant binary)
  if(NOT VELACORD_TESTS OR NOT TARGET ${binary})
    return()
  endif()
  cmake_parse_arguments(_vv "" "SUFFIX;FILTER;ENV;SKIP_WHEN" "" ${ARGN})
  set(_props ENVIRONMENT "${_vv_ENV}" TIMEOUT 300)
  if(_vv_SKIP_WHEN)
    list(APPEND _props SKIP_REGULAR_EXPRESSION "${_vv_SKIP_WHEN}")
  endif()
  gtest_discover_tests(${binary} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_SUFFIX "${_vv_SUFFIX}" TEST_FILTER "${_vv_FILTER}"
                       PROPERTIES ${_props})
endfunction()

# velacord_fuzzer(<name> SOURCES ... LIBS ... [CORPUS dir] [DICT file])
# With VELACORD_FUZZ (clang) a libFuzzer binary; otherwise a replay binary that
# runs the corpus files through the same entry point as an ordinary test. Either
# way ctest replays the corpus as the test <name>_replay.
function(velacord_fuzzer name)
  cmake_parse_arguments(_vf "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(VELACORD_FUZZ)
    add_executable(${name} ${_vf_SOURCES})
    target_link_libraries(${name} PRIVATE ${_vf_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY VELACORD_FUZZERS "${name}|${_vf_CORPUS}|${_vf_DICT}")
    if(VELACORD_TESTS)
      # -runs=0: the empty input and each corpus file once, nothing written.
      add_test(NAME ${name}_replay COMMAND ${name} -runs=0 ${_vf_CORPUS})
    endif()
  elseif(VELACORD_TESTS)
    add_executable(${name}_replay ${_vf_SOURCES} ${VELACORD_ROOT}/cmake/fuzz_replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${_vf_LIBS})
    if(_vf_CORPUS)
      add_test(NAME ${name}_replay COMMAND ${name}_replay ${_vf_CORPUS})
    else()
      add_test(NAME ${name}_replay COMMAND ${name}_replay)
    endif()
  endif()
endfunction()

# velacord_bench(<name> SOURCES ... LIBS ...): a Google Benchmark binary, never run by ctest.
function(velacord_bench name)
  if(NOT VELACORD_BENCH)
    return()
  endif()
  cmake_parse_arguments(_vb "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${_vb_SOURCES})
  target_link_libraries(${name} PRIVATE ${_vb_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Libraries built with the fuzzer need its instrumentation too.
if(VELACORD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELACORD_FUZZ needs clang: install the Debian package 'clang'")
  endif()
  # Undefined behaviour stops the run like a crash. The function check is off: clang 14 cannot
  # compile it for the engine's method invocation.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are what the sanitizers' reports and the fuzzers' stacks read; full debug
  # information cost about a tenth of this tree's compile time. The run tree keeps it.
  add_compile_options(-gline-tables-only)
  # GNU ld took about 15 s for each large test binary and lld 2, and the tree links more
  # than a thousand of them. lld 14 packs relative relocations without the version marker
  # that glibc's loader asks for, so a newer lld is looked for first.
  find_program(VELACORD_LLD NAMES ld.lld-16 ld.lld-17 ld.lld-15)
  if(VELACORD_LLD)
    add_link_options(--ld-path=${VELACORD_LLD})
    set(CMAKE_REQUIRED_LINK_OPTIONS --ld-path=${VELACORD_LLD})
  endif()
  # The sanitized tree is tens of gigabytes, most of it test binaries that each link the
  # libraries they test. Packed relative relocations shrink every binary by about a
  # quarter (most of a position-independent binary's relocations are relative ones)
  # and change only how it is linked.
  include(CheckCXXSourceRuns)
  list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
  check_cxx_source_runs("int main() { return 0; }" VELACORD_HAS_PACKED_RELOCS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(VELACORD_HAS_PACKED_RELOCS)
    add_link_options(-Wl,-z,pack-relative-relocs)
  endif()
  # Tests in this tree run under the sanitizers too: ctest gives them the options.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizer_env.cmake.in
                 ${CMAKE_BINARY_DIR}/sanitizer_env.cmake @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/sanitizer_env.cmake)
endif()

# velacord_calls_loaded_library(<target>): the target calls classes of a library it
# loads at run time, whose type information only that library carries; UBSan's check
# of dynamic types would need it linked in, so the target goes without that check.
function(velacord_calls_loaded_library target)
  if(VELACORD_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  endif()
endfunction()

# Writes the list of fuzzers and their corpora for scripts/fuzz.
function(velacord_write_fuzzer_list)
  get_property(_f GLOBAL PROPERTY VELACORD_FUZZERS)
  string(REPLACE ";" "\n" _f "${_f}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${_f}\n")
endfunction()

# The shape package the document model loads from the folder of the binary that holds it; copied
# there again whenever it changes.
function(rezizodivi_geometry_package target)
  set(_pkg ${VELACORD_ROOT}/rezizodivi/resources/geometry.pkg)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/geometry.pkg
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_pkg} ${CMAKE_CURRENT_BINARY_DIR}/geometry.pkg
    DEPENDS ${_pkg})
  add_custom_target(${target}_geometry_package DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/geometry.pkg)
  add_dependencies(${target} ${target}_geometry_package)
endfunction()
