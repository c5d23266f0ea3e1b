# Helpers that keep each folder's CMakeLists.txt to a line or two.
#
# kz_library(<target> [QT] [SUBDIRS dir...] [DEPS target...])
#   A static library of every .cpp in the calling folder (and the named
#   subfolders). Headers are included from the top of the tree:
#   #include "xbase/table_slot.h". QT links Qt Widgets; core folders never
#   pass it.
#
# kz_test(<target> [QT] [DEPS target...] [TEST_PROPERTIES prop value...])
#   One GoogleTest program of every .cpp in the calling folder, each test
#   registered with ctest (with the extra ctest properties given).
#
# kz_bench(<target> [DEPS target...])
#   One Google Benchmark program of every .cpp in the calling folder.
#
# kz_module(<target> OUTPUT_NAME <name> [QT] [DEPS target...])
#   A shared module loaded by name at run time (drivers, export library).

function(kz_collect_sources out)
  cmake_parse_arguments(ARG "" "" "SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_SUBDIRS})
    file(GLOB subsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND srcs ${subsrcs})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(kz_library target)
  cmake_parse_arguments(ARG "QT" "" "SUBDIRS;DEPS" ${ARGN})
  kz_collect_sources(srcs SUBDIRS ${ARG_SUBDIRS})
  if(NOT srcs)
    # A folder without sources still gives a static library, so that the
    # static libraries may depend on each other.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// ${target} has no sources\n")
    set(srcs ${stub})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON)
    target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport Qt6::UiTools)
  endif()
endfunction()

function(kz_test target)
  cmake_parse_arguments(ARG "QT" "" "DEPS;TEST_PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock kz_test_support kz_test_environment)
  if(ARG_QT)
    # A QApplication exists for the whole test program (offscreen platform).
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE kz_test_main_qt Qt6::Widgets)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_TEST_PROPERTIES})
endfunction()

function(kz_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(kz_module target)
  cmake_parse_arguments(ARG "QT" "OUTPUT_NAME" "DEPS" ${ARGN})
  kz_collect_sources(srcs)
  if(NOT srcs)
    return()
  endif()
  add_library(${target} MODULE ${srcs})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${KZ_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  if(ARG_QT)
    target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::PrintSupport)
  endif()
endfunction()
