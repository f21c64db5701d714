# The desktop icon and entry. The icons are committed, lantern.png at 256 pixels and lantern-SIZE.png below it;
# `cmake --build <dir> --target paint-icon` repaints them all.
set(LANTERN_ICON_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LANTERN_ICON_SIZES 16 32 48 64 128 256)

add_executable(lantern-paint-icon EXCLUDE_FROM_ALL ${LANTERN_ICON_DIR}/paint_icon.cpp)
target_link_libraries(lantern-paint-icon PRIVATE lantern-files PNG::PNG)
set(LANTERN_ICON_COMMANDS)
foreach(size ${LANTERN_ICON_SIZES})
  set(icon ${LANTERN_ICON_DIR}/lantern-${size}.png)
  if(size EQUAL 256)
    set(icon ${LANTERN_ICON_DIR}/lantern.png)
  endif()
  list(APPEND LANTERN_ICON_COMMANDS COMMAND lantern-paint-icon ${icon} ${size})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME lantern.png COMPONENT show)
endforeach()
add_custom_target(paint-icon ${LANTERN_ICON_COMMANDS}
  DEPENDS lantern-paint-icon
  COMMENT "Repainting the icons in ${LANTERN_ICON_DIR}"
  VERBATIM)

install(FILES ${LANTERN_ICON_DIR}/lantern.desktop DESTINATION share/applications COMPONENT show)
