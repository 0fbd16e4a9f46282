# What `cmake --install` puts where. Components, one Debian package each (TarvoPackage.cmake):
#   library      the versioned shared libraries                              libquaystone1
#   development  headers, the unversioned link names, pkg-config file and
#                CMake package                                               libquaystone-dev
#   cli          quaystone-cli and its manual page                           quaystone-cli
#   program      <prefix>/lib/tarvo/ (Tarvo, its manual, the links to the
#                libraries it loads), the launcher `tarvo`, the desktop
#                entry, icon and metainfo; tarvod (the program without a
#                desktop) with its systemd units, sysusers.d user and polkit
#                rule                                                        tarvo
#   tools        the router emulator and the lab (optional: only with --component tools)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The program's own folder: fixed under the prefix, not under the multiarch library folder, so
# that a person finds it where the launcher points.
set(TARVO_PROGRAM_DIR lib/tarvo)

# Installed binaries find the libraries of their own prefix wherever it lies, by a path relative
# to themselves: the program beside itself (the links below), quaystone-cli in LIBDIR, and
# libQuaystone, loaded by a program of any prefix, its libwinmsg beside itself.
file(RELATIVE_PATH qs_bin_to_libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(Quaystone PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(winmsg PROPERTIES INSTALL_RPATH "")
set_target_properties(quaystone-cli PROPERTIES INSTALL_RPATH "$ORIGIN/${qs_bin_to_libdir}")

install(TARGETS Quaystone winmsg
  EXPORT QuaystoneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    NAMELINK_COMPONENT development)
install(TARGETS quaystone-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/library/include/quaystone/quaystone.h
  ${PROJECT_SOURCE_DIR}/library/include/quaystone/quaystone_ext.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quaystone COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/library/winmsg/include/winmsg/winmsg.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/winmsg COMPONENT development)
target_include_directories(Quaystone INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(winmsg INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# pkg-config: relocatable, the prefix found from where the file lies.
file(RELATIVE_PATH qs_pc_to_prefix
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quaystone.pc.in
  ${PROJECT_BINARY_DIR}/packaging/quaystone.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/quaystone.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The CMake package: find_package(Quaystone) gives Quaystone::Quaystone and Quaystone::winmsg.
set(qs_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quaystone)
install(EXPORT QuaystoneTargets NAMESPACE Quaystone:: DESTINATION ${qs_cmake_dir}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/QuaystoneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/QuaystoneConfig.cmake INSTALL_DESTINATION ${qs_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/QuaystoneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/QuaystoneConfig.cmake
  ${PROJECT_BINARY_DIR}/packaging/QuaystoneConfigVersion.cmake
  DESTINATION ${qs_cmake_dir} COMPONENT development)

if(TARGET Tarvo)
  install(TARGETS Tarvo RUNTIME DESTINATION ${TARVO_PROGRAM_DIR} COMPONENT program)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/help/ DESTINATION ${TARVO_PROGRAM_DIR}/help
    COMPONENT program)
  # Marks the folder as an installed copy: its files go to ~/.config/Tarvo even for root.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/installed-copy.txt DESTINATION ${TARVO_PROGRAM_DIR}
    COMPONENT program)
  # The program loads libQuaystone.so from its own folder, and needs libwinmsg.so.1 there; they
  # are links to the one copy of each library, made relative so that a DESTDIR or a moved
  # prefix keeps working. `tarvo` on the PATH is a link to the program: the program's folder
  # is where the link leads, not /usr/bin.
  install(CODE "
    set(qs_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(RELATIVE_PATH qs_rel \"\${qs_root}/${TARVO_PROGRAM_DIR}\"
      \"\${qs_root}/${CMAKE_INSTALL_LIBDIR}\")
    string(REGEX REPLACE \"/+$\" \"\" qs_rel \"\${qs_rel}\")
    foreach(qs_link libQuaystone.so:libQuaystone.so.${PROJECT_VERSION_MAJOR}
                    libwinmsg.so:libwinmsg.so.${PROJECT_VERSION_MAJOR}
                    libwinmsg.so.${PROJECT_VERSION_MAJOR}:libwinmsg.so.${PROJECT_VERSION_MAJOR})
      string(REPLACE \":\" \";\" qs_pair \"\${qs_link}\")
      list(GET qs_pair 0 qs_name)
      list(GET qs_pair 1 qs_target)
      message(STATUS \"Installing: \${qs_root}/${TARVO_PROGRAM_DIR}/\${qs_name}\")
      file(CREATE_LINK \"\${qs_rel}/\${qs_target}\" \"\${qs_root}/${TARVO_PROGRAM_DIR}/\${qs_name}\"
        SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qs_root}/${TARVO_PROGRAM_DIR}/\${qs_name}\")
    endforeach()
    file(RELATIVE_PATH qs_rel \"\${qs_root}/${CMAKE_INSTALL_BINDIR}\"
      \"\${qs_root}/${TARVO_PROGRAM_DIR}/Tarvo\")
    message(STATUS \"Installing: \${qs_root}/${CMAKE_INSTALL_BINDIR}/tarvo\")
    file(MAKE_DIRECTORY \"\${qs_root}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"\${qs_rel}\" \"\${qs_root}/${CMAKE_INSTALL_BINDIR}/tarvo\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qs_root}/${CMAKE_INSTALL_BINDIR}/tarvo\")
  " COMPONENT program)

  install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.tarvo.Tarvo.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/org.tarvo.Tarvo.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/packaging/org.tarvo.Tarvo.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/org.tarvo.Tarvo.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
endif()

# Optional: the router emulator beside the program (it finds libwinmsg there) and the lab.
install(TARGETS qs-router-emulator qs-emulator-ctl
  RUNTIME DESTINATION ${TARVO_PROGRAM_DIR} COMPONENT tools EXCLUDE_FROM_ALL)
install(PROGRAMS tools/lab/lab.sh tools/lab/pc-hosts.sh tools/lab/daytime-setup.sh
  tools/lab/tftpd-setup.sh tools/lab/daytime_server.py
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo/lab COMPONENT tools EXCLUDE_FROM_ALL)
install(FILES tools/lab/demo.ini tools/lab/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo/lab COMPONENT tools EXCLUDE_FROM_ALL)

# tarvod, the program without a desktop, beside the desktop program (it loads the library from
# its own folder too), with its systemd units, its user and its polkit rule, in the program's
# component and so in the tarvo package. The units are installed, never enabled.
if(TARGET tarvod)
  install(TARGETS tarvod RUNTIME DESTINATION ${TARVO_PROGRAM_DIR} COMPONENT program)
  # The units name the program by its installed path, so they are written at install time, for
  # the prefix of that install (`cmake --install --prefix`, the package's /usr). systemd looks
  # under <prefix>/lib/systemd for /usr and /usr/local alike, not under the multiarch folder.
  install(CODE "
    set(TARVOD_PATH \"\${CMAKE_INSTALL_PREFIX}/${TARVO_PROGRAM_DIR}/tarvod\")
    set(qs_units \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd\")
    foreach(qs_unit system:tarvod.service.in user:tarvod-user.service.in)
      string(REPLACE \":\" \";\" qs_pair \"\${qs_unit}\")
      list(GET qs_pair 0 qs_kind)
      list(GET qs_pair 1 qs_source)
      message(STATUS \"Installing: \${qs_units}/\${qs_kind}/tarvod.service\")
      configure_file(\"${PROJECT_SOURCE_DIR}/packaging/service/\${qs_source}\"
        \"\${qs_units}/\${qs_kind}/tarvod.service\" @ONLY)
      file(CHMOD \"\${qs_units}/\${qs_kind}/tarvod.service\" PERMISSIONS OWNER_READ OWNER_WRITE
        GROUP_READ WORLD_READ)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qs_units}/\${qs_kind}/tarvod.service\")
    endforeach()
  " COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/service/tarvod.sysusers
    DESTINATION lib/sysusers.d RENAME tarvod.conf COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/service/tarvod.rules
    DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/rules.d RENAME 50-tarvod.rules
    COMPONENT program)
endif()
