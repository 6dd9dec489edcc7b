# Registers a test program's tests with CTest one test suite per process
# rather than one test per process: a process start costs a few tenths of a
# second of CPU (more under the sanitizers), which over some thousand tests
# weighed more than most of the tests themselves. The suites are read from the
# program after each link (--gtest_list_tests), as gtest_discover_tests does.
#
#   vandrel_add_test_suites(<target> [LABELS <labels...>] [SUFFIX <text>] [PER_TEST <suites...>])
#
# A suite's test is named after the suite, followed by SUFFIX where given (a
# suite may have tests in both of a folder's programs).
# A suite named in PER_TEST keeps one process per test (named Suite.Test), for
# suites whose tests are long enough that spreading them over the cores pays.
# Each suite's process gives every test a fresh private home (TestMain.cpp), as
# a process of its own did. A suite whose tests were all skipped is reported
# skipped; scripts/test lists every skipped test after its run.
#
# vandrel_suite_properties(<suite> <property> <value> ...) sets CTest properties
# on a suite's registration (or each of its tests under PER_TEST), e.g.
# PROCESSORS for a suite that keeps more than one core busy, or RESOURCE_LOCK.
#
# vandrel_suite_group(<name> <suites...>), given before the programs are
# declared, registers those suites of one program as one test, <name> (with
# the program's SUFFIX), run in one process: for suites that share what is
# costly to make once per process (a desktop and a prepared home). Each
# suite's tests keep their names in its output, and a suite's properties
# reach the group's registration.

set(_vandrel_suites_script "${CMAKE_CURRENT_LIST_FILE}")

# A process's budget: five minutes for its first test and one more for each
# further test, generous for a loaded machine; it only ends a hung run.
set(_vandrel_suite_first_timeout 300)
set(_vandrel_suite_further_timeout 60)

function(vandrel_add_test_suites target)
  cmake_parse_arguments(ARG "" "SUFFIX" "LABELS;PER_TEST" ${ARGN})
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # "name:suite,suite|name:suite,..." (a CMake list would be split into
  # several arguments of the command).
  get_property(groups DIRECTORY PROPERTY _VANDREL_SUITE_GROUPS)
  string(REPLACE ";" "|" groups "${groups}")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "TEST_LABELS=${ARG_LABELS}"
            -D "PER_TEST=${ARG_PER_TEST}" -D "GROUPS=${groups}" -D "SUFFIX=${ARG_SUFFIX}" -D "CTEST_FILE=${tests_file}"
            -D "FIRST_TIMEOUT=${_vandrel_suite_first_timeout}"
            -D "FURTHER_TIMEOUT=${_vandrel_suite_further_timeout}" -P "${_vandrel_suites_script}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  # The properties come after every program's suites are known (the file is
  # written once the directory is read, and ctest reads it last).
  get_property(placed DIRECTORY PROPERTY _VANDREL_SUITE_PROPS_PLACED)
  if(NOT placed)
    set_property(DIRECTORY PROPERTY _VANDREL_SUITE_PROPS_PLACED TRUE)
    cmake_language(DEFER DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" CALL _vandrel_write_suite_properties)
  endif()
endfunction()

function(vandrel_suite_group name)
  list(JOIN ARGN "," members)
  set_property(DIRECTORY APPEND PROPERTY _VANDREL_SUITE_GROUPS "${name}:${members}")
endfunction()

function(vandrel_suite_properties suite)
  get_property(known DIRECTORY PROPERTY _VANDREL_SUITE_NAMES)
  if(NOT "${suite}" IN_LIST known)
    set_property(DIRECTORY APPEND PROPERTY _VANDREL_SUITE_NAMES "${suite}")
  endif()
  # A suite named again keeps what it was given before (its COST and its
  # LABELS set in two places).
  set_property(DIRECTORY APPEND PROPERTY "_VANDREL_SUITE_PROPS_${suite}" ${ARGN})
endfunction()

function(_vandrel_suite_properties_file out)
  set(${out} "${CMAKE_CURRENT_BINARY_DIR}/suite_properties.cmake" PARENT_SCOPE)
endfunction()

# Each suite's properties, applied to whichever of its registrations exist
# (vandrel_suite_registrations_<suite> is set by the programs' suite files).
function(_vandrel_write_suite_properties)
  _vandrel_suite_properties_file(props_file)
  set(text "")
  get_property(suites DIRECTORY PROPERTY _VANDREL_SUITE_NAMES)
  foreach(suite IN LISTS suites)
    get_property(props DIRECTORY PROPERTY "_VANDREL_SUITE_PROPS_${suite}")
    list(JOIN props " " props)
    string(APPEND text "foreach(test IN LISTS vandrel_suite_registrations_${suite})\n"
                       "  set_tests_properties(\"\${test}\" PROPERTIES ${props})\n"
                       "endforeach()\n")
  endforeach()
  file(WRITE "${props_file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
endfunction()

# Script mode (the post-build step): list the program's suites and write the
# CTest file that registers them.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${TEST_WORKING_DIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
  endif()
  # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  #
  # TypeParam = ..."), test lines are indented ("  Test" or "  Test/0  #
  # GetParam() = ...").
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set("tests_of_${suite}")
    elseif(line MATCHES "^  +([^ #]+)" AND NOT suite STREQUAL "")
      list(APPEND "tests_of_${suite}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(labels "")
  if(TEST_LABELS)
    set(labels "LABELS \"${TEST_LABELS}\"")
  endif()
  set(script "")
  # The groups' suites of this program, each group registered as one test.
  set(grouped)
  string(REPLACE "|" ";" groups "${GROUPS}")
  foreach(group IN LISTS groups)
    if(NOT group MATCHES "^([^:]+):(.*)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}${SUFFIX}")
    string(REPLACE "," ";" members "${CMAKE_MATCH_2}")
    set(filter)
    set(registrations "")
    set(count 0)
    foreach(member IN LISTS members)
      set(tests ${tests_of_${member}})
      list(FILTER tests EXCLUDE REGEX "^DISABLED_")
      list(LENGTH tests member_count)
      if(NOT member IN_LIST suites OR member_count EQUAL 0)
        continue()
      endif()
      list(APPEND grouped "${member}")
      list(APPEND filter "${member}.*")
      math(EXPR count "${count} + ${member_count}")
      string(APPEND registrations "list(APPEND vandrel_suite_registrations_${member} [==[${name}]==])\n")
    endforeach()
    if(count EQUAL 0)
      continue()
    endif()
    list(JOIN filter ":" filter)
    math(EXPR timeout "${FIRST_TIMEOUT} + ${FURTHER_TIMEOUT} * (${count} - 1)")
    string(APPEND script
      "add_test([==[${name}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\""
      " TIMEOUT ${timeout} SKIP_REGULAR_EXPRESSION \"All [0-9]+ tests? of this process (was|were) skipped\" ${labels})\n"
      "${registrations}")
  endforeach()
  foreach(suite IN LISTS suites)
    set(tests ${tests_of_${suite}})
    list(FILTER tests EXCLUDE REGEX "^DISABLED_")
    list(LENGTH tests count)
    if(suite MATCHES "^DISABLED_" OR count EQUAL 0 OR suite IN_LIST grouped)
      continue()
    endif()
    # The properties file finds a parameterised suite's registrations under its
    # plain name, without the instantiation's prefix.
    set(plain "${suite}")
    if(suite MATCHES "(^|/)([^/]+)(/[0-9]+)?$")
      set(plain "${CMAKE_MATCH_2}")
    endif()
    if("${plain}" IN_LIST PER_TEST)
      foreach(test IN LISTS tests)
        set(name "${suite}.${test}")
        string(APPEND script
          "add_test([==[${name}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${name}]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\""
          " TIMEOUT ${FIRST_TIMEOUT} SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\" ${labels})\n"
          "list(APPEND vandrel_suite_registrations_${plain} [==[${name}]==])\n")
      endforeach()
    else()
      math(EXPR timeout "${FIRST_TIMEOUT} + ${FURTHER_TIMEOUT} * (${count} - 1)")
      set(name "${suite}${SUFFIX}")
      string(APPEND script
        "add_test([==[${name}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\""
        " TIMEOUT ${timeout} SKIP_REGULAR_EXPRESSION \"All [0-9]+ tests? of this process (was|were) skipped\" ${labels})\n"
        "list(APPEND vandrel_suite_registrations_${plain} [==[${name}]==])\n")
    endif()
  endforeach()
  file(WRITE "${CTEST_FILE}" "${script}")
endif()
