stylekit_fuzz(image_decoder LIBS platform_gfx)
