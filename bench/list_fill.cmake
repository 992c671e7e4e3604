stylekit_bench(list_fill SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_fill.cpp LIBS common platform_ui)
