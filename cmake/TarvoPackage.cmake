# `cpack -G DEB`: one Debian package per install component, under /usr:
#   libquaystone1_<version>_amd64.deb      the shared libraries (component library)
#   libquaystone-dev_<version>_amd64.deb   headers, link names, pkg-config, CMake (development)
#   quaystone-cli_<version>_amd64.deb      the command-line client (cli)
#   tarvo_<version>_amd64.deb              the desktop program (program)
# The optional tools component is never packaged.
set(TARVO_MAINTAINER "Tarvo maintainers <maintainers@users.noreply.c-seed-38ab8df1.example>")
set(qs_library_package libquaystone${PROJECT_VERSION_MAJOR})

# Debian wants a changelog and a copyright file in each package's documentation folder.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
  @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
# Manual pages for the two commands on the PATH and for the service, compressed as Debian wants
# them.
set(qs_man_pages)
foreach(page tarvo.1 quaystone-cli.1 tarvod.8)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${PROJECT_BINARY_DIR}/packaging/${page} @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${page}.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/${page} > ${PROJECT_BINARY_DIR}/packaging/${page}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/${page}
    VERBATIM)
  list(APPEND qs_man_pages ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
endforeach()
add_custom_target(tarvo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  ${qs_man_pages})
install(FILES ${PROJECT_BINARY_DIR}/packaging/quaystone-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)

set(qs_packages library:${qs_library_package} development:libquaystone-dev cli:quaystone-cli)
if(TARGET Tarvo)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/tarvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT program)
  if(TARGET tarvod)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/tarvod.8.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT program)
  endif()
  list(APPEND qs_packages program:tarvo)
endif()
set(CPACK_COMPONENTS_ALL)
foreach(qs_pair IN LISTS qs_packages)
  string(REPLACE ":" ";" qs_pair "${qs_pair}")
  list(GET qs_pair 0 qs_component)
  list(GET qs_pair 1 qs_package)
  list(APPEND CPACK_COMPONENTS_ALL ${qs_component})
  string(TOUPPER ${qs_component} qs_upper)
  set(CPACK_DEBIAN_${qs_upper}_PACKAGE_NAME ${qs_package})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
    ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${qs_package} COMPONENT ${qs_component})
  # Warnings lintian gives for this package that are meant, each with its reason.
  set(qs_overrides ${PROJECT_SOURCE_DIR}/packaging/lintian/${qs_package})
  if(EXISTS ${qs_overrides})
    install(FILES ${qs_overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      COMPONENT ${qs_component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvo maintainers")
set(CPACK_PACKAGE_CONTACT ${TARVO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARVO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The client and the program need libQuaystone.so.1 and libwinmsg.so.1 from their sibling
# package, which dpkg-shlibdeps cannot see; the dependency on it is declared below instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# libquaystone1: programs built against this version work with any later 1.x.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# (CPack reads these two for every package; only libquaystone1 holds versioned libraries.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The libraries' cache through dpkg's ldconfig trigger; the empty maintainer scripts stop CPack
# from writing ones that call ldconfig themselves.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers
  ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "library that controls Corvastine dial-up routers
Quaystone finds Corvastine dial-up routers (analogue, ISDN and leased lines)
on the LAN by broadcast, reads their line condition and traffic counters,
changes the dial destination, clears the counters, and dials and hangs up,
reporting the end of each request as a message. It speaks both router
families: class 2 datagrams and class 3 commands in TFTP transfers, with
their authentication.
.
This package holds the shared libraries libQuaystone and libwinmsg, the
window-message channel the library reports through.")

set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "library that controls Corvastine dial-up routers (development files)
Quaystone finds Corvastine dial-up routers on the LAN, reads their line
condition and counters, and dials and hangs up their lines.
.
This package holds the C headers, the link names of the libraries, the
pkg-config file (quaystone) and the CMake package (find_package(Quaystone)).")

set(CPACK_COMPONENT_CLI_DEPENDS library)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "command-line client for Corvastine dial-up routers
quaystone-cli finds Corvastine dial-up routers on the LAN, shows a line
port's condition and traffic, dials, hangs up, selects the dial destination
and clears the counters, as text or JSON, for scripts and headless machines.
It uses the Quaystone library.")

set(CPACK_COMPONENT_PROGRAM_DEPENDS library)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION net)
# The Qt image plugin that draws the SVG tray pictures is loaded at run time, so shlibdeps
# cannot see it.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libqt6svg6")
# The manual opens in the desktop's browser; FTPS checks servers against the system's CAs.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
# tarvod.service's own user, made when the package is configured; its state folder goes on purge.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/service/postinst
  ${PROJECT_SOURCE_DIR}/packaging/service/postrm)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "Japanese desktop program that dials and hangs up Corvastine routers
Tarvo operates Corvastine dial-up routers (analogue, ISDN and leased lines)
from any PC on their LAN: it finds the routers, dials and hangs up at set
times, watches the line and its traffic, keeps a connection log, starts and
ends registered programs, publishes the router's global address by FTP and
corrects the PC clock. Its user interface is Japanese and it lives in the
notification area.
.
tarvod does the same without a desktop, as a systemd service (tarvod.service,
system or user unit, installed disabled), for a machine that stays on all
night.")

set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
