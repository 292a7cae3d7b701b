# What `cmake --install` lays out beside bin/tlm, and the Debian packages that
# CPack builds from it (`cpack -G DEB` in the build folder):
#
#   tlm      the program, its desktop entry, MIME type for ".tl" project files,
#            icons, udev rule giving the logged-in user the meter, the help
#            pages (ru, en; from resources/), the data folder where the
#            meter's help file "TLM11.chm" may go, and the copyright
#            file (GPL-3.0-or-later); the AppStream metainfo, the manual page
#            tlm(1) and the changelog; tlm-cli and its manual page (installed
#            from cli/).
#   tlm-sim  the simulated meter for trying tlm without one. Not part of a plain
#            `cmake --install` (add `--component sim`): a lab PC with a real
#            meter has no use for umockdev.
#
# The program's own rule, install(TARGETS tlm) in app/, has no component; it
# lands in CMake's default component, which is therefore the tlm package.

# cpack packs what the build made instead of building every test and benchmark
# first: packaging follows scripts/build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TLM_RESOURCES "${PROJECT_SOURCE_DIR}/resources")
set(TLM_ICON_SIZES 16 22 24 32 48 64 128 256)

install(FILES "${TLM_RESOURCES}/desktop/tlm.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TLM_RESOURCES}/desktop/tlm-project.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
foreach(size IN LISTS TLM_ICON_SIZES)
  install(FILES "${TLM_RESOURCES}/icons/hicolor/${size}x${size}/apps/tlm.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${TLM_RESOURCES}/tlm.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
# udev reads <prefix>/lib/udev/rules.d for /usr and /usr/local alike; the
# multiarch CMAKE_INSTALL_LIBDIR would hide it.
install(FILES "${TLM_RESOURCES}/60-tlm.rules" DESTINATION lib/udev/rules.d)

# The meter's help file is not ours to ship; this note tells where it goes.
# Without it, F1 shows the program's own pages.
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/datadir/README" @ONLY CONTENT
[[Файл справки ТЛМ
=================

Положите в эту папку файл справки TLM11.chm, поставляемый с прибором ТЛМ-1.1.
Программа tlm открывает его по F1 и из меню «Помощь» программой, которая
связана в системе с файлами .chm (например, kchmviewer или xchm).
Программа ищет его сначала рядом с собой, затем здесь. Без него F1
открывает собственную справку программы (папка help).

TLM help file
=============

Put the help file TLM11.chm that comes with the TLM-1.1 meter into this folder.
tlm opens it on F1 and from the Help menu with the program the desktop
associates with .chm files (for example kchmviewer or xchm). tlm looks for it
beside itself first, then here. Without it, F1 opens the program's own help
(the folder help).
]])
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/datadir/README"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/tlm")

# ---- software centres, manual page, changelogs ---------------------------------
# The AppStream component id is the reverse domain name of the project's home,
# and the screenshots (resources/screenshots/) are shown from where they are
# published: both are settings of whoever publishes the packages.
set(TLM_APPSTREAM_ID "org.example.tlm" CACHE STRING "AppStream component id of tlm (reverse domain name)")
set(TLM_SCREENSHOTS_URL "https://tlm.example.org/screenshots" CACHE STRING
    "Where the files of resources/screenshots/ are published, for the AppStream metainfo")
set(TLM_METAINFO "${CMAKE_CURRENT_BINARY_DIR}/metainfo/${TLM_APPSTREAM_ID}.metainfo.xml")
configure_file("${TLM_RESOURCES}/desktop/tlm.metainfo.xml.in" "${TLM_METAINFO}" @ONLY)
install(FILES "${TLM_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Debian keeps manual pages and changelogs compressed, without a name or time
# in the gzip header so that the packages build the same every time.
find_program(TLM_GZIP gzip REQUIRED)
function(tlm_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND "${TLM_GZIP}" -9nc "${source}" OUTPUT_FILE "${output}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()
set(TLM_DOCS "${CMAKE_CURRENT_BINARY_DIR}/docs")
file(MAKE_DIRECTORY "${TLM_DOCS}")
tlm_gzip("${TLM_RESOURCES}/man/tlm.1" "${TLM_DOCS}/tlm.1.gz")
install(FILES "${TLM_DOCS}/tlm.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The licence in Debian's machine-readable form, where each package keeps it.
install(FILES "${CMAKE_CURRENT_LIST_DIR}/deb/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tlm")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/deb/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tlm-sim"
        COMPONENT sim EXCLUDE_FROM_ALL)

install(TARGETS tlm-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
        COMPONENT sim EXCLUDE_FROM_ALL)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/sim/scenarios/"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/tlm-sim/scenarios"
        COMPONENT sim EXCLUDE_FROM_ALL
        FILES_MATCHING PATTERN "*.json")

# ---- Debian packages --------------------------------------------------------

set(TLM_PACKAGE_MAINTAINER "tlm developers <tlm-dev@example.org>"
    CACHE STRING "Maintainer line of the Debian packages")

# Each package's changelog, signed by the maintainer.
configure_file("${CMAKE_CURRENT_LIST_DIR}/deb/changelog.in" "${TLM_DOCS}/changelog" @ONLY)
tlm_gzip("${TLM_DOCS}/changelog" "${TLM_DOCS}/changelog.gz")
install(FILES "${TLM_DOCS}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tlm")
install(FILES "${TLM_DOCS}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tlm-sim"
        COMPONENT sim EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tlm)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TLM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified sim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The run-time libraries the programs link come from dpkg-shlibdeps; only what
# is loaded by name at run time has to be listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME tlm)
# libusb 0.1 is opened with dlopen when the meter is first looked for; Qt's
# own dialogs take their Russian texts from the translations Qt ships; Qt's
# Wayland platform is a plugin, which Debian 12's default desktop session
# (Wayland) needs for the program to open there as a Wayland client; the
# journal's SQLite driver is a Qt plugin (PostgreSQL's only for a lab's server).
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "libusb-0.1-4, qt6-translations-l10n, qt6-wayland, libqt6sql6-sqlite")
# The help file and web links are opened through xdg-open.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "xdg-utils, libqt6sql6-psql")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS "kchmviewer | xchm")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/deb/postinst;${CMAKE_CURRENT_LIST_DIR}/deb/postrm")
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
"companion program of the TLM-1.1 thermal conductivity meter
Reads the measurement archive of the TLM-1.1 meter over USB into a sortable
table, saves and reopens it as a project file (.tl), exports it to a
spreadsheet workbook, copies and prints it, shows its statistics by material
and a chart of it. Edits the meter's material table, sets its clock and shows
its display. Russian and English interface.
.
tlm-cli does the same from scripts: reads the archive into a project file,
workbook or CSV, converts project files, prints the materials.
.
The package gives the user at the seat access to the meter (udev uaccess);
no group membership is needed.")

set(CPACK_DEBIAN_SIM_PACKAGE_NAME tlm-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
# The harness runs the program under umockdev's preload library.
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS "umockdev")
set(CPACK_DEBIAN_SIM_PACKAGE_RECOMMENDS "tlm")
set(CPACK_DEBIAN_SIM_DESCRIPTION
"simulated TLM-1.1 meter for trying and testing tlm
tlm-sim plugs a simulated TLM-1.1 meter into an emulated USB bus (umockdev)
and runs a program, such as tlm, against it: the archive, materials, clock and
display come from a scenario file. For a try without the instrument:
  tlm-sim /usr/share/tlm-sim/scenarios/demo.json -- tlm")

include(CPack)
