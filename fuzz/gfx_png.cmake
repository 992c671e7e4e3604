stylekit_fuzz(png LIBS platform_gfx)
