# Where the programs lie. On Windows everything lies in one folder, as installed there: sondrik.exe,
# portlist.exe and the help pages' folder beside it.
if(WIN32)
  set(SONDRIK_BUILD_BINDIR "${CMAKE_BINARY_DIR}/bin")
  set(SONDRIK_BUILD_LIBEXECDIR "${SONDRIK_BUILD_BINDIR}")
  set(SONDRIK_INSTALL_LIBEXECDIR "${CMAKE_INSTALL_BINDIR}")
  set(SONDRIK_PORT_LISTER_FROM_BINDIR "portlist.exe")
  set(SONDRIK_BUILD_HELPDIR "${SONDRIK_BUILD_BINDIR}/help")
  set(SONDRIK_INSTALL_HELPDIR "${CMAKE_INSTALL_BINDIR}/help")
  set(SONDRIK_HELP_FROM_BINDIR "help")
  return()
endif()

# Where the programs lie. sondrik finds its helper programs relative to its own file, so the build
# tree uses the same layout as an installation: <root>/bin/sondrik, <root>/libexec/sondrik/<helper>.

set(SONDRIK_BUILD_BINDIR "${CMAKE_BINARY_DIR}/bin")
set(SONDRIK_BUILD_LIBEXECDIR "${CMAKE_BINARY_DIR}/libexec/sondrik")
set(SONDRIK_INSTALL_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/sondrik")

# The port lister relative to the folder of the sondrik program.
file(RELATIVE_PATH SONDRIK_PORT_LISTER_FROM_BINDIR
     "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/sondrik/portlist")
file(RELATIVE_PATH _sondrik_build_relative "${SONDRIK_BUILD_BINDIR}" "${SONDRIK_BUILD_LIBEXECDIR}/portlist")
if(NOT SONDRIK_PORT_LISTER_FROM_BINDIR STREQUAL _sondrik_build_relative)
  message(WARNING "With these install folders the port lister lies at ${SONDRIK_PORT_LISTER_FROM_BINDIR} from "
                  "the program: the build tree's sondrik finds it only once installed.")
endif()

# The help pages that the report links to lie in <root>/share/sondrik/help, found from the program's
# folder like the port lister; the build tree holds a copy in the same place.
set(SONDRIK_BUILD_HELPDIR "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/sondrik/help")
set(SONDRIK_INSTALL_HELPDIR "${CMAKE_INSTALL_DATADIR}/sondrik/help")
file(RELATIVE_PATH SONDRIK_HELP_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/sondrik/help")
file(RELATIVE_PATH _sondrik_build_relative "${SONDRIK_BUILD_BINDIR}" "${SONDRIK_BUILD_HELPDIR}")
if(NOT SONDRIK_HELP_FROM_BINDIR STREQUAL _sondrik_build_relative)
  message(WARNING "With these install folders the help pages lie at ${SONDRIK_HELP_FROM_BINDIR} from the "
                  "program: the build tree's sondrik finds them only once installed.")
endif()

# The desktop program's report window, a module that the program loads when it prepares a report:
# <root>/<libdir>/sondrik/modules/sondrik-report-window.so, found from the program's folder like the
# help pages; the build tree has it in the same place. The folder lies two below the library folder:
# the loader never searches it, so the package needs no ldconfig call (CPack adds one, as maintainer
# scripts, for a shared object one folder below /usr/lib).
set(SONDRIK_BUILD_MODULEDIR "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/sondrik/modules")
set(SONDRIK_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/sondrik/modules")
file(RELATIVE_PATH SONDRIK_REPORT_MODULE_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/sondrik/modules/sondrik-report-window.so")
file(RELATIVE_PATH _sondrik_build_relative "${SONDRIK_BUILD_BINDIR}" "${SONDRIK_BUILD_MODULEDIR}/sondrik-report-window.so")
if(NOT SONDRIK_REPORT_MODULE_FROM_BINDIR STREQUAL _sondrik_build_relative)
  message(WARNING "With these install folders the report window module lies at ${SONDRIK_REPORT_MODULE_FROM_BINDIR} "
                  "from the program: the build tree's sondrik-desktop finds it only once installed.")
endif()
