# Messages on the phone's screen-server socket.
stylekit_fuzz(server_messages LIBS platform_ui)
