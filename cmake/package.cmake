# The Debian packages: `cpack -G DEB` in the build folder makes two from what `install` lays out under /usr:
# lantern (the show, its data, the desktop entry and icons) and lantern-tools (every other installed program:
# the maker's tools), which depends on it for the data. Both carry the licence as a machine-readable copyright
# file, a changelog and a manual page for each program. Their dates and file times are the last commit's, so two
# builds of one commit give the same bytes.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lantern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lANtERn makers <makers@lantern.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL show tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_SHOW_PACKAGE_NAME lantern)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME lantern-tools)
set(CPACK_DEBIAN_SHOW_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_TOOLS_DEPENDS show)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The first line is the summary; Debian wants the rest in lines of at most 80 characters.
set(CPACK_COMPONENT_SHOW_DESCRIPTION "invitation to the lANtERn'99 party, with music
A full-screen, keyboard-driven presentation from 1999 with its music, frame
for frame on a modern desktop: the invitation text, a notice and a photo tour
of the way to the venue.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "maker's tools for the lANtERn'99 invitation
Tools to make an invitation of one's own from the lantern show: pack and
unpack its data files, capture its frames, film it with its music, draw its
font, and build the data, web site and film from an invitation folder.")
# The dependencies are read from the shared libraries the binaries link (dpkg-shlibdeps); the site assembler
# (lantern-site) runs on Node.js.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS nodejs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# The last commit's time, or SOURCE_DATE_EPOCH when the builder sets it; configuring again follows a new commit.
set(LANTERN_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(LANTERN_EPOCH STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE LANTERN_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git rev-parse --absolute-git-dir WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(EXISTS "${git_dir}/logs/HEAD")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
  endif()
endif()
if(NOT LANTERN_EPOCH MATCHES "^[0-9]+$")
  string(TIMESTAMP LANTERN_EPOCH "%s" UTC)
  message(STATUS "No commit time found: the packages are dated now")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${LANTERN_EPOCH})
string(TIMESTAMP LANTERN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
# cpack runs apart from this configure: it reads the time from here to date the archives' files.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake.in ${CMAKE_BINARY_DIR}/package/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack-options.cmake)

# Debian wants a changelog and the copyright in each package's doc folder, the changelog compressed.
set(LANTERN_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog)
file(WRITE ${LANTERN_CHANGELOG} "lantern (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * The invitation, its data and the maker's tools, a desktop entry and icons.

 -- ${CPACK_PACKAGE_CONTACT}  ${LANTERN_PACKAGE_DATE}
")
execute_process(COMMAND gzip -9nc ${LANTERN_CHANGELOG} OUTPUT_FILE ${LANTERN_CHANGELOG}.gz)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/package/copyright @ONLY)
foreach(component show tools)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${LANTERN_CHANGELOG}.gz ${CMAKE_BINARY_DIR}/package/copyright DESTINATION share/doc/${package}
          COMPONENT ${component})
endforeach()

# What software centres read of the show (AppStream), released with the last commit.
string(TIMESTAMP LANTERN_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/assets/icon/lantern.metainfo.xml.in ${CMAKE_BINARY_DIR}/package/lantern.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/lantern.metainfo.xml DESTINATION share/metainfo COMPONENT show)

# A manual page for every program each package installs in bin, made at install time from its --help by
# help2man, so a tool added later gets one too.
find_program(LANTERN_HELP2MAN help2man)
if(LANTERN_HELP2MAN)
  foreach(component show tools)
    install(CODE "set(LANTERN_HELP2MAN \"${LANTERN_HELP2MAN}\")
set(LANTERN_VERSION \"${PROJECT_VERSION}\")
set(LANTERN_EPOCH \"${LANTERN_EPOCH}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/manpages.cmake\")" COMPONENT ${component})
  endforeach()
else()
  message(STATUS "help2man not found: installed without manual pages")
endif()

# Last of all: folders 0755 and files 0644 (programs 0755) under any umask.
foreach(component show tools)
  install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/install-permissions.cmake\")" COMPONENT ${component})
endforeach()

include(CPack)
