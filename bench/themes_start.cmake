stylekit_bench(themes_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/themes_start.cpp LIBS themes_lib)
