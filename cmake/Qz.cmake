# Helpers that keep each folder's CMakeLists short: one static library per source folder,
# one test executable per tst_*.cpp.

set(QZ_WARNINGS -Wall -Wextra)

# qz_library(<target> DEPS <targets...>)
# Builds every .cpp/.h of the calling folder into one static library.
function(qz_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _srcs INCLUDE REGEX "\\.(cpp|qrc)$")
  if(NOT _srcs)
    # A folder whose first sources are still to come: nothing to compile yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB _all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${_all})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${QZ_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# qz_test(<name> [SOURCES <extra...>] DEPS <targets...>)
# Builds tst_<name>.cpp of the calling folder and registers it with ctest.
function(qz_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(_target tst_${name})
  add_executable(${_target} tst_${name}.cpp ${ARG_SOURCES})
  target_compile_options(${_target} PRIVATE ${QZ_WARNINGS})
  target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_target} PRIVATE Qt6::Test ${ARG_DEPS})
  set_target_properties(${_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${_target})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8")
endfunction()

# qz_test_on_screens(<unit> <WxH...>): runs test <unit> once more on an offscreen screen of each
# listed size (tests/fixtures/screens/<WxH>.json), for windows sized and placed by the screen;
# FUNCTIONS limits those runs to the named test functions.
function(qz_test_on_screens name)
  cmake_parse_arguments(ARG "" "" "FUNCTIONS" ${ARGN})
  foreach(_size ${ARG_UNPARSED_ARGUMENTS})
    add_test(NAME ${name}_${_size} COMMAND tst_${name} ${ARG_FUNCTIONS})
    set_tests_properties(${name}_${_size} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/fixtures/screens/${_size}.json;LANG=C.UTF-8")
  endforeach()
endfunction()

# qz_subdirs(<dir...>): adds the listed sub-folders that have a CMakeLists.txt.
macro(qz_subdirs)
  foreach(_d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()
