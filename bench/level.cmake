add_executable(bench_level ${CMAKE_CURRENT_LIST_DIR}/bench_level.cpp)
target_include_directories(bench_level PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_level PRIVATE rz_level benchmark::benchmark benchmark::benchmark_main)
