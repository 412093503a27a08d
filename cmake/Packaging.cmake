# Installation of the tool and its Debian package:
#   cmake --install <build> [--prefix DIR]   the programs in bin/, their man pages in share/man/man1
#   (cd <build> && cpack -G DEB)             lumora-monitor-file-setting_<version>_<arch>.deb
#   make deb                                 the same, checked with lintian
include(GNUInstallDirs)

set(LMFS_PACKAGE_NAME lumora-monitor-file-setting)

# The man pages and the changelog go in gzipped, as Debian keeps them.
set(LMFS_MAN_PAGES
  ${PROJECT_SOURCE_DIR}/app/LumoraMonitorFileSetting.1
  ${PROJECT_SOURCE_DIR}/tools/check/lumora-monitor-file-check.1
  ${PROJECT_SOURCE_DIR}/tools/pack/lumora-monitor-file-pack.1
  ${PROJECT_SOURCE_DIR}/tools/wrap-monitor-file.1)
set(LMFS_GZIPPED_DOCS)
foreach(page IN LISTS LMFS_MAN_PAGES)
  get_filename_component(pageName ${page} NAME)
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/${pageName}.gz)
  add_custom_command(OUTPUT ${gzipped} COMMAND gzip -9n -c ${page} > ${gzipped} DEPENDS ${page} VERBATIM)
  list(APPEND LMFS_GZIPPED_DOCS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(LMFS_GZIPPED_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${LMFS_GZIPPED_CHANGELOG}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${LMFS_GZIPPED_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(lmfs_packaged_docs ALL DEPENDS ${LMFS_GZIPPED_DOCS} ${LMFS_GZIPPED_CHANGELOG})

# The tool, the check that explains its runs, and the package authors' programs.
set(LMFS_PROGRAMS LumoraMonitorFileSetting lumora-monitor-file-check lumora-monitor-file-pack
    wrap-monitor-file)
install(TARGETS ${LMFS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/tools/check/locale/ja/LC_MESSAGES/lumora-monitor-file-check.mo
        DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/ja/LC_MESSAGES)
# A stripped install (cpack, `cmake --install --strip`) also drops the
# sections that only say which compiler built the binaries.
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program LumoraMonitorFileSetting lumora-monitor-file-check lumora-monitor-file-pack
                    wrap-monitor-file)
      execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                      "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}")
    endforeach()
  endif()
]])
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${LMFS_GZIPPED_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${LMFS_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${LMFS_PACKAGE_NAME})

set(CPACK_PACKAGE_NAME ${LMFS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "installs monitor files into the profile stores of Lumora and Tessaro Hub")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "LumoraMonitorFileSetting unpacks the monitor files of a package folder,\n"
       "selects the monitor models whose installed profile is missing or older,\n"
       "checks each against the installed product version and installs the\n"
       "compatible ones. The zip archives inside the monitor files are read\n"
       "with libzip. lumora-monitor-file-pack makes such packages from a folder\n"
       "of models, and checks them before anyone installs them.")
set(CPACK_PACKAGE_CONTACT "LumoraMonitorFileSetting maintainers <maintainers@example.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS zenity)

# The dependencies are the shared libraries the binary links. dpkg-shlibdeps
# (package dpkg-dev) reads them off the binary; without it they are listed
# here, at the versions of Debian 12.
find_program(LMFS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LMFS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # One line: a field that spans lines is a different field to dpkg.
  string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
         "libc6 (>= 2.34)" "libgcc-s1 (>= 3.0)" "libnettle8 (>= 3.8)" "libstdc++6 (>= 12)" "libxml2 (>= 2.9.14)"
         "libzip4 (>= 1.7)" "zlib1g (>= 1:1.2.0)")
endif()

include(CPack)
