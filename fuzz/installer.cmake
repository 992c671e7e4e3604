# Packages as the phone's installer unpacks them, with their setup documents.
stylekit_fuzz(installer LIBS installer_lib)
