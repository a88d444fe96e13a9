cmake_minimum_required(VERSION 3.25)
# Installs the build into PREFIX and checks what a desktop needs to list and
# start the program.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(program "${PREFIX}/bin/kestrom")
set(entry "${PREFIX}/share/applications/kestrom.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/kestrom.svg")
foreach(path IN ITEMS "${program}" "${entry}" "${icon}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND test -x "${program}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "not executable: ${program}")
endif()

execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

# The entry starts the installed program by name and shows the installed icon.
file(STRINGS "${entry}" lines)
foreach(wanted IN ITEMS "Type=Application" "Exec=kestrom" "Icon=kestrom"
                        "Categories=Office;Email;")
  if(NOT wanted IN_LIST lines)
    message(FATAL_ERROR "${entry} lacks ${wanted}")
  endif()
endforeach()
file(READ "${icon}" svg LIMIT 200)
if(NOT svg MATCHES "<svg")
  message(FATAL_ERROR "${icon} is no SVG picture")
endif()
