# The wallpaper program's demo content: pictures drawn by make_wallpapers in
# the places the browser searches, and the attributes some of them carry on
# the phone (host files hold none), beside the content as content.attributes.
add_executable(make_wallpapers ${CMAKE_CURRENT_LIST_DIR}/make_wallpapers.cpp)
target_link_libraries(make_wallpapers PRIVATE platform_gfx ${GIF_LIBRARY} PkgConfig::JPEG)

set(wallpaper_pictures
    "${content}/Application Data/Home/dawn.gif" "${content}/Application Data/Home/dusk.jpg"
    "${content}/Application Data/Home/tiles.bmp" "${content}/Storage Card/sea.jpg"
    "${content}/Storage Card/meadow.gif" "${content}/Storage Card/Pictures/stripes.bmp"
    "${content}/Storage Card/Pictures/rings.jpg" "${content}/Storage Card/Pictures/dots.gif"
    "${content}/Storage Card/Pictures/Holiday/beach.jpg"
    "${content}/Storage Card/Pictures/Holiday/hills.bmp" "${content}/Storage Card/Photos/night.jpg"
    "${content}/Storage Card/Photos/2026/snow.gif" "${content}/Windows/system_backdrop.bmp"
    "${content}.attributes")
add_custom_command(
  OUTPUT ${wallpaper_pictures}
  COMMAND make_wallpapers ${content} ${content}.attributes
  DEPENDS make_wallpapers
  COMMENT "Drawing the demo phone's wallpapers")
list(APPEND artwork ${wallpaper_pictures})
