# One static library per source folder. Sources are picked up by glob so that
# adding a unit never means editing a shared list; files named in EXCLUDE (for
# example an executable's main) stay out of the library. NO_UNITY and
# UNITY_EXCLUDE are those of vandrel_build_speed (cmake/VandrelBuildSpeed.cmake).
function(vandrel_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS;EXCLUDE;UNITY_EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${ex}$")
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(has_cpp FALSE)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    # A folder whose units are not written yet still yields a library, so the
    # link order of the program is fixed from the start.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no units yet.\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  _vandrel_speed_args(speed)
  vandrel_build_speed(${name} ${speed})
endfunction()

# The NO_UNITY / UNITY_EXCLUDE arguments a caller passed, for vandrel_build_speed.
macro(_vandrel_speed_args out)
  set(${out})
  if(ARG_NO_UNITY)
    list(APPEND ${out} NO_UNITY)
  endif()
  if(ARG_UNITY_EXCLUDE)
    list(APPEND ${out} UNITY_EXCLUDE ${ARG_UNITY_EXCLUDE})
  endif()
endmacro()

# A tool or program: one executable in build/bin, with its version resource.
function(vandrel_executable name)
  cmake_parse_arguments(ARG "NO_UNITY" "DESCRIPTION" "SOURCES;DEPS;UNITY_EXCLUDE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  vandrel_version_resource(${name} DESCRIPTION "${ARG_DESCRIPTION}")
  _vandrel_speed_args(speed)
  vandrel_build_speed(${name} ${speed})
endfunction()
