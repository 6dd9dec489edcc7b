# What makes a build of the whole tree cheap enough to run twice (normal and
# sanitizer) on a two-core machine: precompiled headers shared between targets
# and unity builds of each library and test program.
#
# Precompiled headers: one small owner target per header set compiles the
# standard and Qt headers nearly every unit includes, and every library, tool
# and test program of the same set reuses that one file. The set follows what
# the target links: Qt Core only, Qt Gui, Qt Widgets, or the test programs
# (Widgets and googletest); a unit still includes what it uses itself. Units of
# the Gui, Widgets and test sets see Qt's keyword macros (signals, slots, emit).
# A target that links no Qt gets none.
#
# Unity builds: the units of a target are compiled in batches of
# VANDREL_UNITY_BATCH, one compiler run per batch. Each run pays on its own for
# loading its precompiled header (150-175 MB: seconds on a virtual machine,
# where page faults are dear), for the project's headers it parses and for the
# inline functions and templates it emits. Batches of 16 compile a test program
# in about two thirds of the CPU time batches of 8 took (test_controls: 80 s
# against 117 s) and a library at -O2 in about four fifths (platform_os and the
# first half of controls: 84 s against 107 s), and a tree still has far more
# batches than two cores. A unit whose file-local names (an anonymous
# namespace, a static function, a macro) clash with another unit's in the same
# batch is kept out with UNITY_EXCLUDE (by file name) where its target is
# declared, with a comment saying why; NO_UNITY keeps a whole target out.
# VANDREL_UNITY=OFF builds every unit on its own, which is also the check that
# each unit includes what it uses.
#
# Test code: the test programs and their helpers (the targets of the test header
# set) compile at -O0 in a RelWithDebInfo tree. Their test bodies are long runs
# of expanded assertions that the optimiser spends most of its time on and that
# run once; the libraries they test keep the build type's optimisation. (A unit
# of the test programs compiles at -O0 in about 65 % of its time at -O1, and at
# -O1 in about 60 % of its time at -O2.) The test header set's precompiled
# header is built at the same level: g++ uses none built at another.
#
# moc: AUTOMOC stays on only for the targets with a unit that declares a Qt
# meta-object (Q_OBJECT, Q_GADGET, Q_NAMESPACE). Every other target would still
# run moc's scan step and compile an empty mocs_compilation.cpp against its
# precompiled header, some seconds each, in every tree. The sources are read
# when CMake configures: a unit that gains its first meta-object in a tree
# configured before needs `cmake -S . -B <tree>` once (a new file needs
# nothing, the globs configure again).
option(VANDREL_PCH "Precompiled headers for the standard and Qt headers" ON)
option(VANDREL_UNITY "Unity builds of libraries and test programs" ON)
set(VANDREL_UNITY_BATCH 16 CACHE STRING "Units per unity batch")
if(VANDREL_SANITIZE)
  set(_vandrel_test_code_options)  # everything is at -O0 there already
else()
  set(_vandrel_test_code_options $<$<CONFIG:RelWithDebInfo>:-O0>)
endif()

set(_vandrel_pch_std
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread>
    <utility> <vector>)
# The Qt Core libraries and tools get the standard headers only: Qt's headers
# define signals, slots and emit as macros, which units that never include Qt
# may use as names.
set(_vandrel_pch_core ${_vandrel_pch_std})
# Never <QGuiApplication> or <QApplication>: each redefines qApp as a cast to
# its own class, which is wrong in a program that made a QCoreApplication.
set(_vandrel_pch_gui ${_vandrel_pch_std} <QByteArray> <QCoreApplication> <QDateTime> <QObject> <QString>
    <QStringList> <QTimer> <QVariant> <QColor> <QFont> <QImage> <QPainter>)
set(_vandrel_pch_widgets ${_vandrel_pch_gui} <QWidget>)
set(_vandrel_pch_test ${_vandrel_pch_widgets} <gtest/gtest.h>)

# Which header set a target can use: the most its link closure allows.
function(_vandrel_link_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(libs)
    if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${t} LINK_LIBRARIES)
    endif()
    get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS libs ilibs)
      if(l AND NOT l MATCHES "NOTFOUND$" AND NOT l MATCHES "^\\$<")
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_vandrel_pch_owner set)
  set(owner vandrel_pch_${set})
  if(TARGET ${owner})
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/pch/${set}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// The owner of the precompiled ${set} headers.\n")
  add_library(${owner} OBJECT ${src})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  if(set STREQUAL "core")
    target_link_libraries(${owner} PRIVATE Qt6::Core)
  elseif(set STREQUAL "gui")
    target_link_libraries(${owner} PRIVATE Qt6::Gui)
  elseif(set STREQUAL "widgets")
    target_link_libraries(${owner} PRIVATE Qt6::Widgets)
  else()
    target_link_libraries(${owner} PRIVATE Qt6::Widgets GTest::gtest)
  endif()
  if(set STREQUAL "test")
    target_compile_options(${owner} PRIVATE ${_vandrel_test_code_options})
  endif()
  target_precompile_headers(${owner} PRIVATE ${_vandrel_pch_${set}})
  if(VANDREL_COMPILER_LAUNCHER)
    set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER
      "${PROJECT_SOURCE_DIR}/cmake/compile-pch;${PROJECT_SOURCE_DIR};${VANDREL_COMPILER_LAUNCHER}")
  endif()
endfunction()

# vandrel_build_speed(<target> [NO_UNITY] [UNITY_EXCLUDE <file name>...])
function(vandrel_build_speed target)
  cmake_parse_arguments(ARG "NO_UNITY" "" "UNITY_EXCLUDE" ${ARGN})
  _vandrel_link_closure(${target} closure)
  if("GTest::gtest" IN_LIST closure)
    set(set test)
    target_compile_options(${target} PRIVATE ${_vandrel_test_code_options})
  elseif("Qt6::Widgets" IN_LIST closure)
    set(set widgets)
  elseif("Qt6::Gui" IN_LIST closure)
    set(set gui)
  elseif("Qt6::Core" IN_LIST closure)
    set(set core)
  else()
    # Links no Qt: compiled without Qt's -fPIC (so as the compiler's default,
    # position-independent executable), and g++ refuses a header precompiled
    # with the other setting.
    set(set "")
  endif()
  if(VANDREL_PCH AND set)
    _vandrel_pch_owner(${set})
    target_precompile_headers(${target} REUSE_FROM vandrel_pch_${set})
  endif()
  if(VANDREL_UNITY AND NOT ARG_NO_UNITY)
    set_property(DIRECTORY APPEND PROPERTY _VANDREL_UNITY_TARGETS ${target})
    get_property(placed DIRECTORY PROPERTY _VANDREL_UNITY_PLACED)
    if(NOT placed)
      set_property(DIRECTORY PROPERTY _VANDREL_UNITY_PLACED TRUE)
      cmake_language(DEFER DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" CALL _vandrel_write_unity_batches)
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(ex IN LISTS ARG_UNITY_EXCLUDE)
      set(found FALSE)
      foreach(src IN LISTS sources)
        if(src MATCHES "(^|/)${ex}$")
          set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        message(FATAL_ERROR "${target}: UNITY_EXCLUDE names ${ex}, which is not one of its units")
      endif()
    endforeach()
  endif()
endfunction()

# The batches are written here rather than by CMake's UNITY_BUILD, which
# includes each unit by its absolute path: a batch that names the checkout's
# folder differs in every clone, so ccache's direct lookup missed every batch
# of a fresh clone and ran the preprocessor (about a second each) to find its
# hit. A batch here names a unit from the checkout's root (found through the
# root's include path) or, for a unit generated in the build tree, from the
# batch's own folder. The batches are CMake's: the same order and size, and
# the same units left out (SKIP_UNITY_BUILD_INCLUSION, HEADER_FILE_ONLY, or a
# unit with compile options, definitions, flags or include folders of its own).
# They are made once the directory is read, when every unit and property is in.
function(_vandrel_write_unity_batches)
  get_property(targets DIRECTORY PROPERTY _VANDREL_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    _vandrel_unity_batches(${target})
  endforeach()
endfunction()

function(_vandrel_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch_dir ${binary_dir}/unity)
  set(kept)
  set(batched)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.cpp$")
      list(APPEND kept ${src})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    set(own FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own TRUE)
      endif()
    endforeach()
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
      if(NOT value STREQUAL "NOTFOUND" AND NOT value STREQUAL "")
        set(own TRUE)
      endif()
    endforeach()
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE in_build)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_checkout)
    if(own OR NOT (in_build OR in_checkout))
      list(APPEND kept ${src})
    elseif(in_build)
      file(RELATIVE_PATH name ${batch_dir} ${path})
      list(APPEND batched ${name})
    else()
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${path})
      list(APPEND batched ${name})
      # moc reads the header beside a unit; the unit leaves, the header stays.
      string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
      if(EXISTS ${header})
        list(APPEND kept ${header})
      endif()
    endif()
  endforeach()
  set(index 0)
  while(batched)
    list(SUBLIST batched 0 ${VANDREL_UNITY_BATCH} batch)
    list(LENGTH batched left)
    if(left GREATER VANDREL_UNITY_BATCH)
      list(SUBLIST batched ${VANDREL_UNITY_BATCH} -1 batched)
    else()
      set(batched "")
    endif()
    set(text "// ${target}: units compiled together (cmake/VandrelBuildSpeed.cmake).\n")
    foreach(name IN LISTS batch)
      string(APPEND text "#include \"${name}\"\n")
    endforeach()
    set(file ${batch_dir}/${target}_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
    list(APPEND kept ${file})
    math(EXPR index "${index} + 1")
  endwhile()
  list(REMOVE_DUPLICATES kept)
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Turns AUTOMOC off for every target of the tree none of whose units (nor the
# header beside each .cpp, which moc reads too) declares a meta-object. Called
# once, at the end of the top-level CMakeLists.txt, when every target has its
# sources.
function(vandrel_automoc_where_needed)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(automoc ${target} AUTOMOC)
      if(NOT automoc OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(needs_moc FALSE)
      foreach(src IN LISTS sources)
        if(src MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
        set(files ${path})
        if(path MATCHES "\\.cpp$")
          string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
          list(APPEND files ${header})
        endif()
        foreach(file IN LISTS files)
          if(EXISTS ${file})
            file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
            if(hits)
              set(needs_moc TRUE)
              break()
            endif()
          endif()
        endforeach()
        if(needs_moc)
          break()
        endif()
      endforeach()
      if(NOT needs_moc)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endforeach()
  endwhile()
endfunction()
