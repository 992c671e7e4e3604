stylekit_bench(list_paint SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_paint.cpp LIBS common platform_ui)
