add_executable(bench_resources ${CMAKE_CURRENT_LIST_DIR}/bench_resources.cpp)
target_link_libraries(bench_resources PRIVATE kw_resources benchmark::benchmark benchmark::benchmark_main)
