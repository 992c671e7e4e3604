stylekit_bench(key_latency SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_latency.cpp LIBS phone_lib)
