add_executable(bench_human_execute ${CMAKE_CURRENT_LIST_DIR}/bench_human_execute.cpp)
target_link_libraries(bench_human_execute PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_human_execute PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
