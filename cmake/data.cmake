# Lays out the DATA folder in the build tree from the invitation folder (LANTERN_INVITATION, assets/ unless
# set), packing each source with lantern-pack whenever the source or the packer changes.

set(LANTERN_DATA_DIR ${CMAKE_BINARY_DIR}/DATA)

# The pictures, their sizes and keys: the table the show's loader and the unpacker read too.
set(picture_table ${CMAKE_SOURCE_DIR}/src/formats/pictures.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture_table})
file(STRINGS ${picture_table} picture_lines REGEX "^PICTURE")

set(LANTERN_DATA_FILES)
set(LANTERN_PHOTO_COUNT 0)
foreach(line ${picture_lines})
  if(NOT line MATCHES "^PICTURE\\(([A-Z0-9_]+), ([0-9]+), ([0-9]+), (none|black|green)\\)$")
    message(FATAL_ERROR "${picture_table}: not a PICTURE(name, width, height, none|black|green) line: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(size ${CMAKE_MATCH_2}x${CMAKE_MATCH_3})
  list(APPEND LANTERN_PICTURES "${name}:${size}:${CMAKE_MATCH_4}")  # for lantern-make, which packs them itself
  # the pictures the program draws over a colour key name it; the rest are drawn whole
  set(key_option)
  if(NOT CMAKE_MATCH_4 STREQUAL none)
    set(key_option --key ${CMAKE_MATCH_4})
  endif()
  if(name MATCHES "^PHT")
    math(EXPR LANTERN_PHOTO_COUNT "${LANTERN_PHOTO_COUNT} + 1")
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
    DEPENDS ${source} lantern-pack ${picture_table}
    COMMENT "Packing ${name}.PAK" VERBATIM)
  list(APPEND LANTERN_DATA_FILES ${packed})
endforeach()

# For lantern-make: the file each photo shows, and the text's page count from the header the program has it in.
file(STRINGS ${picture_table} photo_files REGEX "^PHOTO_FILES")
if(NOT photo_files MATCHES "^PHOTO_FILES\\(([0-9, ]+)\\)$")
  message(FATAL_ERROR "${picture_table}: no PHOTO_FILES(n, ...) line")
endif()
string(REPLACE ", " " " LANTERN_PHOTO_FILES "${CMAKE_MATCH_1}")
set(invite_text_header ${CMAKE_SOURCE_DIR}/src/formats/invite_text.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${invite_text_header})
file(STRINGS ${invite_text_header} page_count REGEX "^constexpr std::size_t TextPageCount = [0-9]+")
if(NOT page_count MATCHES "^constexpr std::size_t TextPageCount = ([0-9]+)")
  message(FATAL_ERROR "${invite_text_header}: no TextPageCount line")
endif()
set(LANTERN_PAGE_COUNT ${CMAKE_MATCH_1})

set(invite_source ${LANTERN_INVITATION}/text/invite.txt)
if(EXISTS ${invite_source})
  add_custom_command(OUTPUT ${LANTERN_DATA_DIR}/INVITE.PAK
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTERN_DATA_DIR}
    COMMAND lantern-pack --quiet ${invite_source} ${LANTERN_DATA_DIR}/INVITE.PAK
    DEPENDS ${invite_source} lantern-pack
    COMMENT "Packing INVITE.PAK" VERBATIM)
  list(APPEND LANTERN_DATA_FILES ${LANTERN_DATA_DIR}/INVITE.PAK)
endif()

# The captions and the site's title and description, checked and written as DATA holds them (UTF-8); a DATA
# without them shows the built-in captions and the site takes the default title.
foreach(pair "captions.txt;CAPTIONS.TXT;--captions" "site.txt;SITE.TXT;--site")
  list(GET pair 0 source_name)
  list(GET pair 1 data_name)
  list(GET pair 2 option)
  set(source ${LANTERN_INVITATION}/text/${source_name})
  if(EXISTS ${source})
    add_custom_command(OUTPUT ${LANTERN_DATA_DIR}/${data_name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTERN_DATA_DIR}
      COMMAND lantern-pack ${option} ${source} ${LANTERN_DATA_DIR}/${data_name}
      DEPENDS ${source} lantern-pack
      COMMENT "Checking text/${source_name} for ${data_name}" VERBATIM)
    list(APPEND LANTERN_DATA_FILES ${LANTERN_DATA_DIR}/${data_name})
  endif()
endforeach()

# The credits printed at the end; a DATA without them prints the shipped lines.
add_executable(lantern-credits ${CMAKE_SOURCE_DIR}/assets/text/credits.cpp)
target_include_directories(lantern-credits PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lantern-credits PRIVATE lantern-formats)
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
