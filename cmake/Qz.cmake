# Helpers that keep each folder's CMakeLists short: one static library per source folder,
# one test executable per tst_*.cpp.

set(QZ_WARNINGS -Wall -Wextra)

# Precompiled Qt headers: nearly every file includes the same Qt headers, whose parsing was
# about half of each file's compile. One header is compiled per kind of user (Qt Core only,
# widgets, tests without and with widgets) and shared by every target of that kind, so no
# header set is compiled twice; a target whose macros differ from its donor's gets a warning
# (-Winvalid-pch) and compiles without it, never wrongly.
option(QZ_PRECOMPILED_HEADERS "Share precompiled Qt headers between the targets" ON)
set(QZ_PCH_CORE
    <QString> <QStringList> <QList> <QVariant> <QHash> <QMap> <QSet> <QDate> <QDateTime>
    <QFile> <QDir> <QFileInfo> <QPointer> <QObject> <QCoreApplication> <QRegularExpression>
    <QTemporaryDir> <QJsonDocument> <QJsonObject> <QJsonArray>
    <algorithm> <cmath> <functional> <map> <memory> <optional> <string> <vector>)
set(QZ_PCH_WIDGETS
    <QApplication> <QWidget> <QDialog> <QPushButton> <QLineEdit> <QLabel> <QComboBox>
    <QCheckBox> <QGroupBox> <QTreeWidget> <QTableWidget> <QListWidget> <QHeaderView>
    <QKeyEvent> <QPainter> <QMdiArea> <QMdiSubWindow> <QDateEdit> <QMenu> <QLayout> <QTimer>
    <QScreen>)
set(QZ_PCH_TEST <QtTest>)

# ccache keeps compiling the objects that use a precompiled header only when told that the
# header's macros and times may be taken as they are.
if(QZ_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  find_program(QZ_ENV env REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QZ_ENV}
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The test programs carry their libraries' debug information: the default linker took about
# four seconds of the processor for each, lld one, gold two. The first one there is used.
option(QZ_FAST_LINKER "Link with lld or gold where the compiler can" ON)
if(QZ_FAST_LINKER)
  include(CheckLinkerFlag)
  foreach(_ld lld gold)
    check_linker_flag(CXX -fuse-ld=${_ld} QZ_LINKER_${_ld})
    if(QZ_LINKER_${_ld})
      add_link_options(-fuse-ld=${_ld})
      break()
    endif()
  endforeach()
endif()

# _qz_links(<out> <what> <targets...>): whether any of the targets brings Qt Widgets (what
# WIDGETS) or Qt Network (what NETWORK) with it; Qt Test's header looks at both.
function(_qz_links out what)
  if(what STREQUAL "WIDGETS")
    set(_qt "^Qt6::(Widgets|PrintSupport)$")
  else()
    set(_qt "^Qt6::(Network|Multimedia)$")
  endif()
  set(_found OFF)
  foreach(_t ${ARGN})
    if(_t MATCHES "${_qt}")
      set(_found ON)
    elseif(_t MATCHES "^qz_" AND TARGET ${_t})
      get_target_property(_w ${_t} QZ_LINKS_${what})
      if(_w)
        set(_found ON)
      endif()
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# _qz_mark_links(<target> <deps...>): records what the target brings, for the targets that use it.
function(_qz_mark_links target)
  _qz_links(_widgets WIDGETS ${ARGN})
  _qz_links(_network NETWORK ${ARGN})
  set_target_properties(${target} PROPERTIES QZ_LINKS_WIDGETS ${_widgets} QZ_LINKS_NETWORK ${_network})
endfunction()

# _qz_pch_donor(<kind>): the target that compiles the headers of one kind, made on first use.
function(_qz_pch_donor kind out)
  set(_donor qz_pch_${kind})
  if(NOT TARGET ${_donor})
    set(_headers ${QZ_PCH_CORE})
    set(_libs Qt6::Core)
    if(kind MATCHES "widgets")
      list(APPEND _headers ${QZ_PCH_WIDGETS})
      list(APPEND _libs Qt6::Widgets)
    endif()
    if(kind MATCHES "test")
      list(APPEND _headers ${QZ_PCH_TEST})
      list(APPEND _libs Qt6::Test)
    endif()
    if(kind MATCHES "network")
      find_package(Qt6 REQUIRED COMPONENTS Network)
      list(APPEND _libs Qt6::Network)
    endif()
    set(_stub ${PROJECT_BINARY_DIR}/qz_pch/${kind}.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "// The precompiled headers' own object: nothing of its own.\n")
    endif()
    add_library(${_donor} STATIC ${_stub})
    set_target_properties(${_donor} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_compile_options(${_donor} PRIVATE ${QZ_WARNINGS})
    target_link_libraries(${_donor} PRIVATE ${_libs})
    if(kind MATCHES "test")
      _qz_without_test_paths(${_donor})
      _qz_test_code(${_donor})
    endif()
    target_precompile_headers(${_donor} PRIVATE ${_headers})
  endif()
  set(${out} ${_donor} PARENT_SCOPE)
endfunction()

# The tests' own code is compiled without optimisation: it runs once per test, the libraries it
# calls keep theirs, and optimising it was a third of each test's compile. The precompiled
# headers the tests share are made the same way, or the compiler would refuse them.
function(_qz_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# Qt Test defines each test folder's own paths, which its header tests: undefined (no test
# looks its data up by them), every test can share one precompiled header.
function(_qz_without_test_paths target)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# qz_precompiled_headers(<target> <kind>): the target takes the shared headers of its kind
# ("lib" or "test"), with the widgets' ones where it links them (_qz_mark_links first).
function(qz_precompiled_headers target kind)
  if(NOT QZ_PRECOMPILED_HEADERS)
    return()
  endif()
  if(kind STREQUAL "test")
    _qz_without_test_paths(${target})
  endif()
  if(kind STREQUAL "test")
    set(_kind test)
  else()
    set(_kind core)
  endif()
  get_target_property(_widgets ${target} QZ_LINKS_WIDGETS)
  get_target_property(_network ${target} QZ_LINKS_NETWORK)
  if(_widgets)
    set(_kind ${_kind}_widgets)
  endif()
  if(_network AND kind STREQUAL "test")
    set(_kind ${_kind}_network)
  endif()
  _qz_pch_donor(${_kind} _donor)
  target_precompile_headers(${target} REUSE_FROM ${_donor})
  # The moc's collecting file of a test is empty (each test includes its own moc output):
  # loading the header for it would cost more than it saves.
  if(kind STREQUAL "test")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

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
    _qz_mark_links(${target} ${ARG_DEPS})
    return()
  endif()
  file(GLOB _all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${_all})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${QZ_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  _qz_mark_links(${target} ${ARG_DEPS})
  qz_precompiled_headers(${target} lib)
endfunction()

# qz_test(<name> [SOURCES <extra...>] DEPS <targets...>)
# Builds tst_<name>.cpp of the calling folder and registers it with ctest.
function(qz_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(_target tst_${name})
  add_executable(${_target} tst_${name}.cpp ${ARG_SOURCES})
  target_compile_options(${_target} PRIVATE ${QZ_WARNINGS})
  _qz_test_code(${_target})
  target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_target} PRIVATE Qt6::Test ${ARG_DEPS})
  _qz_mark_links(${_target} Qt6::Test ${ARG_DEPS})
  qz_precompiled_headers(${_target} test)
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

# qz_test_under_wm(<unit> [SCREEN <WxH>] FUNCTIONS <function...>): runs the named test functions
# of test <unit> once more on an X server of its own with a window manager
# (tests/support/underwm.sh): keys go to the window that really has the keyboard, as on a clerk's
# desktop, and windows wear the frames it draws. SCREEN sizes that server's screen (test <unit>_x_<WxH>).
function(qz_test_under_wm name)
  cmake_parse_arguments(ARG "" "SCREEN" "FUNCTIONS" ${ARGN})
  set(_test ${name}_x)
  set(_env "LANG=C.UTF-8")
  if(ARG_SCREEN)
    set(_test ${name}_x_${ARG_SCREEN})
    list(APPEND _env "QZ_TEST_SCREEN=${ARG_SCREEN}")
  endif()
  add_test(NAME ${_test} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/underwm.sh $<TARGET_FILE:tst_${name}>
           ${ARG_FUNCTIONS})
  set_tests_properties(${_test} PROPERTIES ENVIRONMENT "${_env}")
endfunction()

# qz_subdirs(<dir...>): adds the listed sub-folders that have a CMakeLists.txt.
macro(qz_subdirs)
  foreach(_d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()
