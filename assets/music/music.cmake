# Composes the invitation's music at build time: builds the generator for the host and writes
# ${CMAKE_BINARY_DIR}/DATA/MUSIC/LANTERN_.XM, again whenever the generator changes; or takes a maker's own module.
set(LANTERN_MUSIC_FILE ${CMAKE_BINARY_DIR}/DATA/MUSIC/LANTERN_.XM)

add_executable(lantern-compose-music ${CMAKE_CURRENT_LIST_DIR}/compose.cpp)
target_link_libraries(lantern-compose-music PRIVATE lantern-files)

# A maker's own module: one .xm file in the invitation's music/ takes the composed music's place, once the check
# has loaded it and heard it.
file(GLOB LANTERN_OWN_MODULES CONFIGURE_DEPENDS ${LANTERN_INVITATION}/music/*.xm ${LANTERN_INVITATION}/music/*.XM)
list(LENGTH LANTERN_OWN_MODULES own_module_count)
if(own_module_count GREATER 1)
  message(FATAL_ERROR "${LANTERN_INVITATION}/music holds ${own_module_count} modules (${LANTERN_OWN_MODULES}): keep one")
endif()
add_executable(lantern-own-module ${CMAKE_CURRENT_LIST_DIR}/own_module.cpp ${CMAKE_CURRENT_LIST_DIR}/module_size.cpp)
target_include_directories(lantern-own-module PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lantern-own-module PRIVATE lantern-files PkgConfig::OPENMPT)

if(own_module_count EQUAL 1)
  set(LANTERN_OWN_MODULE ON)
  add_custom_command(
    OUTPUT ${LANTERN_MUSIC_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/DATA/MUSIC
    COMMAND lantern-own-module ${LANTERN_OWN_MODULES} ${LANTERN_MUSIC_FILE}
    DEPENDS ${LANTERN_OWN_MODULES} lantern-own-module
    COMMENT "Checking the own module for DATA/MUSIC/LANTERN_.XM"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${LANTERN_MUSIC_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/DATA/MUSIC
    COMMAND lantern-compose-music ${LANTERN_MUSIC_FILE}
    DEPENDS lantern-compose-music
    COMMENT "Composing DATA/MUSIC/LANTERN_.XM"
    VERBATIM)
endif()

add_custom_target(lantern-music ALL DEPENDS ${LANTERN_MUSIC_FILE})

# Prints the figures that README.md quotes: `lantern-measure-music DATA/MUSIC/LANTERN_.XM`.
# The figures themselves are a library the tests hold to their ranges.
add_library(lantern-music-figures STATIC ${CMAKE_CURRENT_LIST_DIR}/figures.cpp)
target_link_libraries(lantern-music-figures PUBLIC PkgConfig::OPENMPT lantern-loudness)
add_executable(lantern-measure-music ${CMAKE_CURRENT_LIST_DIR}/measure.cpp)
target_link_libraries(lantern-measure-music PRIVATE lantern-files lantern-music-figures)
