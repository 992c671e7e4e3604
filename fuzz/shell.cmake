# Shortcut files, as the shell reads them before following one.
stylekit_fuzz(shortcut LIBS platform_os)
