cmake_minimum_required(VERSION 3.25)
# Installs the build into PREFIX and checks what a desktop needs to list and
# start the program, and what a software centre needs to show it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/check_tree.cmake)
check_tree("${PREFIX}")
