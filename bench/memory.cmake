stylekit_bench(memory SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
               LIBS wallpaper_lib themes_lib phone_lib)
