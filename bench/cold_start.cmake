stylekit_bench(cold_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/cold_start.cpp LIBS phone_lib)
# The trivial program it measures against: the platform and one window. Not
# named bench_*, as it is no benchmark: bench/run runs every bench_* it finds.
add_executable(cold_start_trivial ${CMAKE_CURRENT_LIST_DIR}/cold_start_trivial.cpp)
target_link_libraries(cold_start_trivial PRIVATE platform_ui)
# It makes its phone from this build: the programs and the demo content.
add_dependencies(bench_cold_start phone cold_start_trivial)
