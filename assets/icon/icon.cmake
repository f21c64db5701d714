# The desktop icon and entry. lantern.png is committed; `cmake --build <dir> --target paint-icon` repaints it.
set(LANTERN_ICON_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(lantern-paint-icon EXCLUDE_FROM_ALL ${LANTERN_ICON_DIR}/paint_icon.cpp)
target_link_libraries(lantern-paint-icon PRIVATE PNG::PNG)
add_custom_target(paint-icon
  COMMAND lantern-paint-icon ${LANTERN_ICON_DIR}/lantern.png
  DEPENDS lantern-paint-icon
  COMMENT "Repainting ${LANTERN_ICON_DIR}/lantern.png"
  VERBATIM)

install(FILES ${LANTERN_ICON_DIR}/lantern.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${LANTERN_ICON_DIR}/lantern.desktop DESTINATION share/applications)
