# Run at install time for one package (LANTERN_HELP2MAN, LANTERN_VERSION, LANTERN_EPOCH set by package.cmake):
# a manual page, made by help2man from --help and compressed, for every program this package put in bin.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB programs "${root}/bin/*")
# What each program is, for the page's NAME line; a program not named here is called a maker's tool.
set(what_lantern "the invitation to the lANtERn'99 party, a full-screen show with music")
set(what_lantern-pack "pack a picture, the invitation text or any file into a PAK stream")
set(what_lantern-unpack "unpack a PAK stream into a picture, the invitation text or its bytes")
set(what_lantern-capture "run the invitation without a window and write its frames")
set(what_lantern-record "film the invitation with its music")
set(what_lantern-fontsheet "draw the invitation's built-in font into a PNG")
set(what_lantern-make "build an invitation's data, web site and film from its folder")
set(what_lantern-site "make an invitation's web site from its DATA and the prebuilt player")
file(MAKE_DIRECTORY "${root}/share/man/man1")
foreach(program ${programs})
  get_filename_component(name "${program}" NAME)
  set(what "${what_${name}}")
  if(what STREQUAL "")
    set(what "a maker's tool of the lANtERn'99 invitation")
  endif()
  set(page "${root}/share/man/man1/${name}.1")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${LANTERN_EPOCH} LANG=C.UTF-8
                          ${LANTERN_HELP2MAN} --no-info --no-discard-stderr --version-string=${LANTERN_VERSION}
                          --name=${what} --output=${page} ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "help2man could not make the manual page of ${name}")
  endif()
  # The help names the installed places generically; the page names them where this install puts them.
  file(READ "${page}" text)
  string(REPLACE "PREFIX/" "${CMAKE_INSTALL_PREFIX}/" text "${text}")
  file(WRITE "${page}" "${text}")
  execute_process(COMMAND gzip -9nf ${page})
  # Named in the manifest as CMake names what it installs, so the permissions are set as the others' are.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/man/man1/${name}.1.gz")
  message(STATUS "Manual page: ${page}.gz")
endforeach()
