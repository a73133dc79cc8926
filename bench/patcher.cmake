add_executable(bench_patcher ${CMAKE_CURRENT_LIST_DIR}/bench_patcher.cpp)
target_link_libraries(bench_patcher PRIVATE mendrel_core benchmark::benchmark benchmark::benchmark_main)
