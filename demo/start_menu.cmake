# The phone's Start menu in the demo: shortcuts and two folders drawn up by
# make_start_menu in \Windows\Start Menu\, and its saved order in
# content.registry, which `phone create` writes into the phone's registry.
add_executable(make_start_menu ${CMAKE_CURRENT_LIST_DIR}/make_start_menu.cpp)
target_link_libraries(make_start_menu PRIVATE platform_os)

set(start_menu_files "${content}/Windows/Start Menu/Stylekit.lnk" "${content}.registry")
add_custom_command(
  OUTPUT ${start_menu_files}
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${content}/Windows/Start Menu"
  COMMAND make_start_menu ${content} ${content}.registry
  DEPENDS make_start_menu
  COMMENT "Writing the demo phone's Start menu")
list(APPEND artwork ${start_menu_files})
