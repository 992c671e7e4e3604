# Phone paths and listing patterns.
stylekit_fuzz(phone_path LIBS platform_os)
