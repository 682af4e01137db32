# The hardening Debian builds its packages with, from dpkg-buildflags:
# fortified libc calls (_FORTIFY_SOURCE), stack protection, format-string
# checks, and a read-only relocation table bound at start (relro, now).
# Executables are position independent (PIE) by the compiler's default on
# Debian, which dpkg-buildflags leaves to it. Optimised builds only
# (_FORTIFY_SOURCE needs optimisation), and not under the sanitizers or the
# fuzzer, which bring their own checks.
option(PELLITRANE_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)

find_program(PELLITRANE_DPKG_BUILDFLAGS dpkg-buildflags)
if(PELLITRANE_HARDENING AND PELLITRANE_DPKG_BUILDFLAGS
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT (PELLITRANE_SANITIZE OR PELLITRANE_TSAN OR PELLITRANE_FUZZ))
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${PELLITRANE_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed)
    if(failed)
      continue()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Optimisation and debug information stay the build type's; the file
    # prefix map names the folder dpkg-buildflags ran in, not the sources.
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND PELLITRANE_HARDENING_FLAGS ${flags})
  endforeach()
  message(STATUS "Hardening flags: ${PELLITRANE_HARDENING_FLAGS}")
endif()
