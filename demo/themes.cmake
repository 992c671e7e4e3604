# The themes program's demo content: four layouts drawn by make_themes in the
# two places the theme browser looks, and theme.xml with download links
# beside the program.
add_executable(make_themes ${CMAKE_CURRENT_LIST_DIR}/make_themes.cpp)

set(theme_files
    "${content}/Windows/Aurora.home.xml" "${content}/Windows/theme_Aurora.bmp"
    "${content}/Windows/Meadow.home.xml" "${content}/Windows/theme_Meadow.bmp"
    "${content}/Application Data/Home/Sunset.home.xml" "${content}/Application Data/Home/theme_Sunset.bmp"
    "${content}/Application Data/Home/Ocean.home.xml" "${content}/Application Data/Home/theme_Ocean.bmp"
    "${content}/Program Files/Stylekit/theme.xml")
add_custom_command(
  OUTPUT ${theme_files}
  COMMAND make_themes ${content}
  DEPENDS make_themes
  COMMENT "Drawing the demo phone's themes")
list(APPEND artwork ${theme_files})
