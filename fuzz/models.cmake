# The suite's XML file models: layouts, the slideshow settings, the launcher menu.
stylekit_fuzz(home_layout_load LIBS common)
stylekit_fuzz(slideshow_document_load LIBS wallpaper_lib)
stylekit_fuzz(launcher_menu_load LIBS launcher_lib)
