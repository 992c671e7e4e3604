stylekit_bench(package SOURCES ${CMAKE_CURRENT_LIST_DIR}/package.cpp LIBS themes_lib)
