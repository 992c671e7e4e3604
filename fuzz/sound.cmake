# Sound files the player is asked to play.
stylekit_fuzz(sound_data LIBS platform_os)
