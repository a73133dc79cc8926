add_executable(bench_elements ${CMAKE_CURRENT_LIST_DIR}/bench_elements.cpp)
target_link_libraries(bench_elements PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_elements PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
