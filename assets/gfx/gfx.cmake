# The painter of the data set's pictures. It is not built by default: `cmake --build <dir> --target paint-gfx`
# builds it and repaints the PNG sources in this folder, which are committed and packed from there.
set(LANTERN_GFX_DIR ${CMAKE_CURRENT_LIST_DIR})

# Every picture, named as the .PAK file it becomes; the arrows are keyed on pure green, the rest on black.
set(LANTERN_GFX_PICTURES
    LTN LP LB MAINPAGE PANEL LOGOSIK AR_R AR_L PHT1 PHT2 PHT3 PHT4 PHT5 PHT6 PHT7 PHT8 PHT9)
set(LANTERN_GFX_GREEN_KEYED AR_R AR_L)

add_executable(lantern-paint EXCLUDE_FROM_ALL ${LANTERN_GFX_DIR}/paint.cpp)
target_link_libraries(lantern-paint PRIVATE PNG::PNG)

add_custom_target(paint-gfx
  COMMAND lantern-paint --out ${LANTERN_GFX_DIR}
  DEPENDS lantern-paint
  COMMENT "Repainting the pictures in ${LANTERN_GFX_DIR}"
  VERBATIM)
