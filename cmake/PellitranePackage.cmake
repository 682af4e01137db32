# `make package` (the CMake `package` target, or `cpack`): a Debian package
# of what PellitraneInstall.cmake installs, laid out under /usr.

set(PELLITRANE_PACKAGE_MAINTAINER "Pellitrane maintainers <maintainers@pellitrane.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellitrane)
set(CPACK_PACKAGE_VENDOR "Pellitrane")
set(CPACK_PACKAGE_CONTACT "${PELLITRANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Notes mail databases to MBOX, iCalendar and vCard")
# The extended description in lines that fit 80 columns; CPack puts the
# summary first, indents the lines and turns an empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pellitrane NSF Converter converts Notes mail databases for people leaving
Notes. Every mail folder becomes an MBOX file (or one .eml file per
message), calendar entries become iCalendar files, contacts vCards and
groups text files, with the folders, attachments and dates kept.

A run log records every database, folder and document handled, and a
problems report lists every warning and error. Databases are read as NSF
stores, built from the Notes XML (DXL) export of a database.

The package holds the command line (pellitrane) and the windows
(pellitrane-gui), with manual pages and shell completion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)

# Dependencies are the Debian packages that hold the shared libraries the
# programs link. dpkg-shlibdeps (dpkg-dev) reads them from the binaries,
# with the lowest versions that provide every symbol used; without it the
# packages are named from what the build links, without versions.
find_program(PELLITRANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PELLITRANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(depends libc6 libgcc-s1 libstdc++6 libsqlite3-0 libqt6core6 libqt6gui6 libqt6widgets6
      libqt6svg6)
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

# `make package_source`: the sources alone, without build trees or Git data.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME pellitrane-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/" "__pycache__")

include(CPack)
