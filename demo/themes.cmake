# The themes program's demo content: four layouts drawn by make_themes in the
# two places the theme browser looks, and theme.xml with download links
# beside the program, and a fifth theme packed by the program's own packing
# into My Documents.
add_executable(make_themes ${CMAKE_CURRENT_LIST_DIR}/make_themes.cpp)
target_link_libraries(make_themes PRIVATE themes_lib)

set(theme_files
    "${content}/Windows/Aurora.home.xml" "${content}/Windows/theme_Aurora.bmp"
    "${content}/Windows/Meadow.home.xml" "${content}/Windows/theme_Meadow.bmp"
    "${content}/Application Data/Home/Sunset.home.xml" "${content}/Application Data/Home/theme_Sunset.bmp"
    "${content}/Application Data/Home/Ocean.home.xml" "${content}/Application Data/Home/theme_Ocean.bmp"
    "${content}/Program Files/Stylekit/theme.xml" "${content}/My Documents/Winter.hme"
    # The web catalogue ./run serves, outside the phone.
    "${CMAKE_CURRENT_BINARY_DIR}/catalogue/index.html"
    "${CMAKE_CURRENT_BINARY_DIR}/catalogue/Glacier.hme"
    "${CMAKE_CURRENT_BINARY_DIR}/catalogue/Dusk.hme")
add_custom_command(
  OUTPUT ${theme_files}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/theme-packing
  COMMAND make_themes ${content} ${CMAKE_CURRENT_BINARY_DIR}/theme-packing
          ${CMAKE_CURRENT_BINARY_DIR}/catalogue
  DEPENDS make_themes
  COMMENT "Drawing the demo phone's themes")
list(APPEND artwork ${theme_files})
