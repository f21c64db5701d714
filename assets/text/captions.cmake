# Checks the photo captions (the invitation's text/captions.txt) and makes the program's built-in caption table
# from them, again whenever the source or the generator changes. The table is compiled into lantern-core and
# shown for a DATA without CAPTIONS.TXT.
set(LANTERN_CAPTION_SOURCE ${LANTERN_INVITATION}/text/captions.txt)
set(LANTERN_CAPTION_TABLE ${CMAKE_BINARY_DIR}/generated/caption_table.cpp)

# It runs before lantern-core is built, which the captions' reader in lantern-formats does not need.
add_executable(lantern-caption-table ${CMAKE_CURRENT_LIST_DIR}/caption_table.cpp)
target_include_directories(lantern-caption-table PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lantern-caption-table PRIVATE lantern-formats)

add_custom_command(
  OUTPUT ${LANTERN_CAPTION_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND lantern-caption-table ${LANTERN_CAPTION_SOURCE} ${LANTERN_CAPTION_TABLE}
  DEPENDS ${LANTERN_CAPTION_SOURCE} lantern-caption-table
  COMMENT "Checking the captions and making their table"
  VERBATIM)
target_sources(lantern-core PRIVATE ${LANTERN_CAPTION_TABLE})
