# Checks the photo captions (the invitation's text/captions.txt) and makes the program's built-in caption table
# from them, again whenever the source or the generator changes. The table is compiled into lantern-core and
# shown for a DATA without CAPTIONS.TXT.
set(LANTERN_CAPTION_SOURCE ${LANTERN_INVITATION}/text/captions.txt)
set(LANTERN_CAPTION_TABLE ${CMAKE_BINARY_DIR}/generated/caption_table.cpp)

# It runs before lantern-core is built, so it takes the show's caption reader as sources of its own.
add_executable(lantern-caption-table ${CMAKE_CURRENT_LIST_DIR}/caption_table.cpp
  ${CMAKE_SOURCE_DIR}/src/formats/captions.cpp
  ${CMAKE_SOURCE_DIR}/src/formats/mazovia.cpp ${CMAKE_SOURCE_DIR}/src/files/file_io.cpp)
target_include_directories(lantern-caption-table PRIVATE ${CMAKE_SOURCE_DIR}/src)

add_custom_command(
  OUTPUT ${LANTERN_CAPTION_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND lantern-caption-table ${LANTERN_CAPTION_SOURCE} ${LANTERN_CAPTION_TABLE}
  DEPENDS ${LANTERN_CAPTION_SOURCE} lantern-caption-table
  COMMENT "Checking the captions and making their table"
  VERBATIM)
target_sources(lantern-core PRIVATE ${LANTERN_CAPTION_TABLE})
