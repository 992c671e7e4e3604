stylekit_bench(xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml.cpp LIBS common test_support PkgConfig::PUGIXML)
