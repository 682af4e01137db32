# What `cmake --install` puts where: the programs, their manual pages, shell
# completion, the desktop entry and icon of the windows, the sample address
# map and the documentation, under the usual file-system hierarchy paths.
# Included after the program targets exist.

include(GNUInstallDirs)
# The documentation folder is named after the package, not the project. A
# variable of our own: GNUInstallDirs may already have been included (by
# Qt's package files) and cached its own choice.
set(PELLITRANE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/pellitrane")

install(TARGETS pellitrane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are kept as hand-written roff in man/ and installed gzipped,
# as Debian ships them.
find_program(PELLITRANE_GZIP gzip REQUIRED)
set(PELLITRANE_MAN_PAGES pellitrane.1 pellitrane-gui.1)
set(PELLITRANE_COMPRESSED_MAN_PAGES "")
foreach(page IN LISTS PELLITRANE_MAN_PAGES)
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${PELLITRANE_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND PELLITRANE_COMPRESSED_MAN_PAGES ${compressed})
endforeach()
add_custom_target(pellitrane_man_pages ALL DEPENDS ${PELLITRANE_COMPRESSED_MAN_PAGES})
install(FILES ${PELLITRANE_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash-completion looks in share/bash-completion/completions of every data
# directory, so one place serves /usr and /usr/local alike.
install(FILES ${CMAKE_SOURCE_DIR}/completion/pellitrane.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME pellitrane)
# Debian's zsh reads packaged functions from /usr/share/zsh/vendor-completions
# and local ones from /usr/local/share/zsh/site-functions. The choice is made
# when installing, because a package is staged under a prefix ending in /usr
# whatever prefix the build was configured with.
install(CODE "
  set(pellitrane_zsh_source \"${CMAKE_SOURCE_DIR}/completion/_pellitrane\")
  set(pellitrane_datadir \"${CMAKE_INSTALL_DATADIR}\")
  if(NOT IS_ABSOLUTE \"\${pellitrane_datadir}\")
    set(pellitrane_datadir \"\${CMAKE_INSTALL_PREFIX}/\${pellitrane_datadir}\")
  endif()
  if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr/?$\")
    set(pellitrane_zsh_dir \"\${pellitrane_datadir}/zsh/vendor-completions\")
  else()
    set(pellitrane_zsh_dir \"\${pellitrane_datadir}/zsh/site-functions\")
  endif()
  file(INSTALL DESTINATION \"\${pellitrane_zsh_dir}\" TYPE FILE FILES \"\${pellitrane_zsh_source}\")
")

# The README and every document the programs' help names.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/scale-out.md
              ${CMAKE_SOURCE_DIR}/docs/database-descriptions.md
              ${CMAKE_SOURCE_DIR}/docs/nsf-store.md ${CMAKE_SOURCE_DIR}/docs/dxl-import.md
              ${CMAKE_SOURCE_DIR}/docs/dxl-export.md
        DESTINATION ${PELLITRANE_INSTALL_DOCDIR})
# The licence in Debian's machine-readable form and the package's history,
# gzipped under the name Debian gives it.
set(PELLITRANE_CHANGELOG ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${PELLITRANE_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND ${PELLITRANE_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/dist/changelog > ${PELLITRANE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(pellitrane_changelog ALL DEPENDS ${PELLITRANE_CHANGELOG})
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${PELLITRANE_CHANGELOG}
        DESTINATION ${PELLITRANE_INSTALL_DOCDIR})
# What lintian is told to pass over, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/dist/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pellitrane)
install(FILES ${CMAKE_SOURCE_DIR}/examples/mail.json DESTINATION ${PELLITRANE_INSTALL_DOCDIR}/examples)

# The windows and what they use.
install(TARGETS pellitrane-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/pellitrane-gui.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/pellitrane-gui.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(sample ${CMAKE_SOURCE_DIR}/dist/sample.csv ${CMAKE_SOURCE_DIR}/ui/sample.csv)
  if(EXISTS ${sample})
    install(FILES ${sample} DESTINATION ${CMAKE_INSTALL_DATADIR}/pellitrane)
    break()
  endif()
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/user-guide.md)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/user-guide.md DESTINATION ${PELLITRANE_INSTALL_DOCDIR})
endif()
