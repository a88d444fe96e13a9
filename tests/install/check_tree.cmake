# check_tree(<root>): the installed files under <root> (a prefix such as
# /usr) are where the metainfo and the desktop entry say, and both validate.
set(APP_ID org.dunmarsh.Kestrom)

function(expect_clean what result out)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${what}: ${out}")
  endif()
endfunction()

function(check_tree root)
  set(program "${root}/bin/kestrom")
  set(entry "${root}/share/applications/${APP_ID}.desktop")
  set(metainfo "${root}/share/metainfo/${APP_ID}.metainfo.xml")
  set(icon "${root}/share/icons/hicolor/scalable/apps/kestrom.svg")
  set(manual "${root}/share/man/man1/kestrom.1.gz")
  foreach(path IN ITEMS "${program}" "${entry}" "${metainfo}" "${icon}" "${manual}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
  execute_process(COMMAND test -x "${program}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "not executable: ${program}")
  endif()

  # --help and --version answer in a terminal without a display.
  foreach(option IN ITEMS --version --help)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                            --unset=QT_QPA_PLATFORM "${program}" ${option}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out MATCHES "Kestrom|--version")
      message(FATAL_ERROR "kestrom ${option}: ${result} ${out}${err}")
    endif()
  endforeach()
  execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE out)
  if(NOT out STREQUAL "Kestrom ${VERSION}\n")
    message(FATAL_ERROR "kestrom --version says ${out}")
  endif()

  # desktop-file-utils 0.26 predates the SingleMainWindow key of version 1.5
  # of the desktop entry format; that one complaint is no fault of the entry.
  execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[^\n]*key \"SingleMainWindow\"[^\n]*\n" "" rest "${out}")
  if(NOT rest STREQUAL "")
    expect_clean("desktop-file-validate" 1 "${rest}")
  endif()

  # The entry starts the installed program by name and shows the installed
  # icon; the metainfo names the entry and the program.
  file(STRINGS "${entry}" lines)
  foreach(wanted IN ITEMS "Type=Application" "Exec=kestrom" "TryExec=kestrom" "Icon=kestrom"
                          "Categories=Office;Email;" "StartupWMClass=kestrom"
                          "SingleMainWindow=true")
    if(NOT wanted IN_LIST lines)
      message(FATAL_ERROR "${entry} lacks ${wanted}")
    endif()
  endforeach()
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --no-color "${metainfo}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${out}")
  endif()
  file(READ "${metainfo}" xml)
  foreach(wanted IN ITEMS "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop<"
                          "<binary>kestrom</binary>")
    string(FIND "${xml}" "${wanted}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${metainfo} lacks ${wanted}")
    endif()
  endforeach()
  file(READ "${icon}" svg LIMIT 200)
  if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "${icon} is no SVG picture")
  endif()
endfunction()
