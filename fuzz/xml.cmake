stylekit_fuzz(xml_load_via_text LIBS common test_support)
stylekit_fuzz(xml_parse LIBS platform_xml)
