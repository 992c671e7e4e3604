stylekit_bench(wallpaper_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/wallpaper_start.cpp
               LIBS wallpaper_lib)
