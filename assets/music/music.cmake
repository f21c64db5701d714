# Composes the invitation's music at build time: builds the generator for the host and writes
# ${CMAKE_BINARY_DIR}/DATA/MUSIC/LANTERN_.XM, again whenever the generator changes.
set(LANTERN_MUSIC_FILE ${CMAKE_BINARY_DIR}/DATA/MUSIC/LANTERN_.XM)

add_executable(lantern-compose-music ${CMAKE_CURRENT_LIST_DIR}/compose.cpp)

add_custom_command(
  OUTPUT ${LANTERN_MUSIC_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/DATA/MUSIC
  COMMAND lantern-compose-music ${LANTERN_MUSIC_FILE}
  DEPENDS lantern-compose-music
  COMMENT "Composing DATA/MUSIC/LANTERN_.XM"
  VERBATIM)
add_custom_target(lantern-music ALL DEPENDS ${LANTERN_MUSIC_FILE})

# Prints the figures that README.md quotes: `lantern-measure-music DATA/MUSIC/LANTERN_.XM`.
add_executable(lantern-measure-music ${CMAKE_CURRENT_LIST_DIR}/measure.cpp)
target_link_libraries(lantern-measure-music PRIVATE PkgConfig::OPENMPT)
