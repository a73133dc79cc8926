add_executable(bench_actors ${CMAKE_CURRENT_LIST_DIR}/bench_actors.cpp)
target_link_libraries(bench_actors PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_actors PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
