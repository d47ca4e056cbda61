# Install rules: the program, its manual page and its desktop entry, in the GNU directories.
#
# Included from the top-level CMakeLists.txt. Run as a script instead, with
# `cmake -D MANIFEST=FILE -P install.cmake`, it removes every file that FILE lists: that is what
# the `uninstall` target does with the install_manifest.txt that an install leaves in the build
# directory. DESTDIR is honoured the same way as by the install.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build directory")
  endif()
  file(STRINGS "${MANIFEST}" installed_files)
  foreach(file IN LISTS installed_files)
    set(path "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
      message(STATUS "Removing ${path}")
      file(REMOVE "${path}")
    else()
      message(STATUS "Already gone: ${path}")
    endif()
  endforeach()
  return()
endif()

include(GNUInstallDirs)

install(TARGETS ostrevan RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/data/ostrevan.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/data/ostrevan.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -D "MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt"
          -P "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Removing the files listed in install_manifest.txt"
  VERBATIM
)
