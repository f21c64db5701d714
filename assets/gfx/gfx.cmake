# The painter of the data set's pictures. It is not built by default: `cmake --build <dir> --target paint-gfx`
# builds it and repaints the PNG sources in this folder, which are committed and packed from there.
set(LANTERN_GFX_DIR ${CMAKE_CURRENT_LIST_DIR})

# cmake/data.cmake packs every PNG here into DATA/GFX at the size and with the key src/formats/pictures.def gives.
add_executable(lantern-paint EXCLUDE_FROM_ALL ${LANTERN_GFX_DIR}/paint.cpp)
target_link_libraries(lantern-paint PRIVATE lantern-formats)  # the file layer, the UTF-8 reader, libpng
target_compile_definitions(lantern-paint PRIVATE LANTERN_CAPTIONS_FILE="${CMAKE_SOURCE_DIR}/assets/text/captions.txt")

add_custom_target(paint-gfx
  COMMAND lantern-paint --out ${LANTERN_GFX_DIR}
  DEPENDS lantern-paint
  COMMENT "Repainting the pictures in ${LANTERN_GFX_DIR}"
  VERBATIM)
