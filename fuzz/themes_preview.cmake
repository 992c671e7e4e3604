# The theme browser's preview of any layout file, pictures and geometry alike.
stylekit_fuzz(home_preview LIBS themes_lib)
