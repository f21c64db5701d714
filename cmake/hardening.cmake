# The distribution's hardening, as Debian builds its packages: dpkg-buildflags with every hardening feature
# (fortified C library calls, stack protector, full RELRO and immediate binding). Not with the sanitizers or the
# fuzzers, whose runtimes clash with _FORTIFY_SOURCE, nor in a Debug build, where fortification needs the
# optimizer. The paths of this source tree and of the build folder are mapped to "." and "build" in the debugging
# data (and so in the build ID), so builds in different folders give the same programs.
if(LANTERN_SANITIZE OR LANTERN_FUZZ OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()
find_program(LANTERN_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT LANTERN_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: built without the distribution's hardening flags")
  return()
endif()
function(lantern_buildflags name out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${LANTERN_DPKG_BUILDFLAGS} --get ${name}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
lantern_buildflags(CPPFLAGS cppflags)
lantern_buildflags(CFLAGS cflags)
lantern_buildflags(CXXFLAGS cxxflags)
lantern_buildflags(LDFLAGS ldflags)
set(build_map "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
string(APPEND CMAKE_C_FLAGS " ${cppflags} ${cflags} ${build_map}")
string(APPEND CMAKE_CXX_FLAGS " ${cppflags} ${cxxflags} ${build_map}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${ldflags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${ldflags}")
