stylekit_bench(decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/decode.cpp LIBS platform_gfx)
