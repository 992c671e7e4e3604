# OBEX packets from a sending phone, as the infrared receiver reads them.
stylekit_fuzz(obex LIBS platform_os)
