# The phone's provisioning service.
stylekit_fuzz(provisioning LIBS platform_os platform_xml)
