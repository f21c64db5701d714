# The prebuilt player for the browser: the show built with emscripten (lantern.js, lantern.wasm), the page's
# scripts, the music player (chiptune3, from web/node_modules) and the site assembler, laid out in
# web-player/ by scripts/build-web.sh --player and installed with lantern-tools in share/lantern/web, so that
# lantern-site makes an invitation's site with neither a compiler nor emscripten. A build without emscripten, npm
# or with the sanitizers has no player: its lantern-site says so.
find_program(LANTERN_EMCMAKE emcmake)
find_program(LANTERN_NPM npm)
set(player_default OFF)
if(LANTERN_EMCMAKE AND LANTERN_NPM AND NOT LANTERN_SANITIZE)
  set(player_default ON)
endif()
option(LANTERN_WEB_PLAYER "Build the browser's player with emscripten" ${player_default})

set(LANTERN_PLAYER_DIR ${CMAKE_BINARY_DIR}/web-player)
set(LANTERN_PLAYER_FROM_BIN web-player)
configure_file(${CMAKE_SOURCE_DIR}/tools/site.sh.in ${CMAKE_BINARY_DIR}/lantern-site @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(LANTERN_PLAYER_FROM_BIN ../share/lantern/web)
configure_file(${CMAKE_SOURCE_DIR}/tools/site.sh.in ${CMAKE_BINARY_DIR}/installed/lantern-site @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(PROGRAMS ${CMAKE_BINARY_DIR}/installed/lantern-site DESTINATION bin)

if(NOT LANTERN_WEB_PLAYER)
  message(STATUS "No browser player (needs emcmake and npm, and no sanitizers): lantern-site will say so")
  return()
endif()
file(GLOB_RECURSE player_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/web/*.js ${CMAKE_SOURCE_DIR}/web/*.mjs ${CMAKE_SOURCE_DIR}/web/*.html
  ${CMAKE_SOURCE_DIR}/web/*.txt ${CMAKE_SOURCE_DIR}/web/*.patch)
list(FILTER player_sources EXCLUDE REGEX "/web/node_modules/")
# The studio beside it: its own files, the tools it compiles and the sample folder it starts from.
file(GLOB studio_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/studio/* ${CMAKE_SOURCE_DIR}/tools/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/assets/text/*.cpp ${CMAKE_SOURCE_DIR}/assets/music/module_size.*
  ${CMAKE_SOURCE_DIR}/assets/music/own_module.cpp
  ${CMAKE_SOURCE_DIR}/assets/text/*.txt ${CMAKE_SOURCE_DIR}/assets/gfx/*.png)
add_custom_command(OUTPUT ${LANTERN_PLAYER_DIR}/lantern.wasm
  COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${CMAKE_BINARY_DIR} WEB_BUILD_DIR=${CMAKE_BINARY_DIR}/web-build
          bash ${CMAKE_SOURCE_DIR}/scripts/build-web.sh --player ${LANTERN_PLAYER_DIR}
  DEPENDS ${player_sources} ${CMAKE_SOURCE_DIR}/web/package-lock.json ${LANTERN_CAPTION_TABLE}
          ${LANTERN_DATA_DIR}/CAPTIONS.TXT ${CMAKE_SOURCE_DIR}/scripts/build-web.sh
          ${studio_sources} lantern-own-module ${LANTERN_MUSIC_FILE}
  COMMENT "Building the browser's player with emscripten" VERBATIM)
add_custom_target(lantern-web-player ALL DEPENDS ${LANTERN_PLAYER_DIR}/lantern.wasm)
install(DIRECTORY ${LANTERN_PLAYER_DIR}/ DESTINATION share/lantern/web
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
