stylekit_bench(key_latency SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_latency.cpp LIBS phone_lib)
# It makes its phone from this build: the programs and the demo content.
add_dependencies(bench_key_latency phone)
