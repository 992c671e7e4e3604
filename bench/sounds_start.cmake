stylekit_bench(sounds_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/sounds_start.cpp LIBS sounds_lib)
