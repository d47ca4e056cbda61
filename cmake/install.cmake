# Install rules: the program, its manual page and its desktop entry, in the GNU directories.
#
# Included from the top-level CMakeLists.txt. Run as a script instead, with
# `cmake -D MANIFEST=FILE -D DESTDIR_RECORD=FILE -P install.cmake`, it removes every file that
# the manifest lists: that is what the `uninstall` target does with the install_manifest.txt
# that an install leaves in the build directory.
#
# The manifest holds the paths without DESTDIR, so on its own it cannot tell a staged install
# from a real one: removing a staged install's files without its DESTDIR would remove the real
# program. Every install therefore records its DESTDIR next to the manifest, and the uninstall
# removes the files below that same DESTDIR; it refuses a DESTDIR other than the install's.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build directory")
  endif()
  if(NOT EXISTS "${DESTDIR_RECORD}")
    message(FATAL_ERROR "${DESTDIR_RECORD} does not exist, so where the files went is unknown: install again first")
  endif()
  file(READ "${DESTDIR_RECORD}" destdir)
  if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{DESTDIR}" STREQUAL "${destdir}")
    if(destdir STREQUAL "")
      set(install_destdir "no DESTDIR")
    else()
      set(install_destdir "DESTDIR=${destdir}")
    endif()
    message(FATAL_ERROR "The last install from here used ${install_destdir}, not DESTDIR=$ENV{DESTDIR}: "
                        "nothing removed. Leave DESTDIR out to remove that install's files.")
  endif()
  file(STRINGS "${MANIFEST}" installed_files)
  foreach(file IN LISTS installed_files)
    set(path "${destdir}${file}")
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

set(OSTREVAN_DESTDIR_RECORD "${PROJECT_BINARY_DIR}/install_destdir.txt")
install(CODE "file(WRITE \"${OSTREVAN_DESTDIR_RECORD}\" \"\$ENV{DESTDIR}\")")
install(TARGETS ostrevan RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/data/ostrevan.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/data/ostrevan.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -D "MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt"
          -D "DESTDIR_RECORD=${OSTREVAN_DESTDIR_RECORD}" -P "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Removing the files listed in install_manifest.txt"
  VERBATIM
)
