add_executable(bench_sequences ${CMAKE_CURRENT_LIST_DIR}/bench_sequences.cpp)
target_link_libraries(bench_sequences PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_sequences PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
