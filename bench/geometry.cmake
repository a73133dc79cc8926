add_executable(bench_geometry ${CMAKE_CURRENT_LIST_DIR}/bench_geometry.cpp)
target_link_libraries(bench_geometry PRIVATE kw_geometry benchmark::benchmark benchmark::benchmark_main)
