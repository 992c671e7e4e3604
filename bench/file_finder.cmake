stylekit_bench(file_finder SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_finder.cpp LIBS common platform_os)
