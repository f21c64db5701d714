# Lays out the DATA folder in the build tree from the invitation folder (LANTERN_INVITATION, assets/ unless
# set), packing each source with lantern-pack whenever the source or the packer changes.

set(LANTERN_DATA_DIR ${CMAKE_BINARY_DIR}/DATA)
set(LANTERN_IMAGES
  "LTN 640x480" "LP 113x36 black" "LB 13x19" "MAINPAGE 640x480" "PANEL 640x26 black" "LOGOSIK 115x22"
  "AR_R 15x9 green" "AR_L 15x9 green"
  "PHT1 320x173" "PHT2 320x173" "PHT3 320x173" "PHT4 320x173" "PHT5 320x173"
  "PHT6 320x173" "PHT7 320x173" "PHT8 320x173" "PHT9 320x173")

set(LANTERN_DATA_FILES)
foreach(entry ${LANTERN_IMAGES})
  separate_arguments(fields UNIX_COMMAND "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 size)
  # the pictures the program draws over a colour key name it; the rest are drawn whole
  set(key_option)
  list(LENGTH fields count)
  if(count GREATER 2)
    list(GET fields 2 key)
    set(key_option --key ${key})
  endif()
  set(source ${LANTERN_INVITATION}/gfx/${name}.png)
  if(NOT EXISTS ${source})
    message(WARNING "${source} is missing: DATA will lack ${name}.PAK")
    continue()
  endif()
  set(packed ${LANTERN_DATA_DIR}/GFX/${name}.PAK)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTERN_DATA_DIR}/GFX
    COMMAND lantern-pack --quiet --size ${size} ${key_option} ${source} ${packed}
    DEPENDS ${source} lantern-pack
    COMMENT "Packing ${name}.PAK" VERBATIM)
  list(APPEND LANTERN_DATA_FILES ${packed})
endforeach()

set(invite_source ${LANTERN_INVITATION}/text/invite.txt)
if(EXISTS ${invite_source})
  add_custom_command(OUTPUT ${LANTERN_DATA_DIR}/INVITE.PAK
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTERN_DATA_DIR}
    COMMAND lantern-pack --quiet ${invite_source} ${LANTERN_DATA_DIR}/INVITE.PAK
    DEPENDS ${invite_source} lantern-pack
    COMMENT "Packing INVITE.PAK" VERBATIM)
  list(APPEND LANTERN_DATA_FILES ${LANTERN_DATA_DIR}/INVITE.PAK)
endif()

# The credits printed at the end; a DATA without them prints the shipped lines.
add_executable(lantern-credits ${CMAKE_SOURCE_DIR}/assets/text/credits.cpp)
set(credits_source ${LANTERN_INVITATION}/text/credits.txt)
if(EXISTS ${credits_source})
  add_custom_command(OUTPUT ${LANTERN_DATA_DIR}/CREDITS.TXT
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTERN_DATA_DIR}
    COMMAND lantern-credits ${credits_source} ${LANTERN_DATA_DIR}/CREDITS.TXT
    DEPENDS ${credits_source} lantern-credits
    COMMENT "Checking the credits for CREDITS.TXT" VERBATIM)
  list(APPEND LANTERN_DATA_FILES ${LANTERN_DATA_DIR}/CREDITS.TXT)
endif()

add_custom_target(lantern-data ALL DEPENDS ${LANTERN_DATA_FILES})

include(${CMAKE_SOURCE_DIR}/assets/music/music.cmake)

install(DIRECTORY ${LANTERN_DATA_DIR} DESTINATION share/lantern COMPONENT show)
