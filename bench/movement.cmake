add_executable(bench_movement ${CMAKE_CURRENT_LIST_DIR}/bench_movement.cpp)
target_link_libraries(bench_movement PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_movement PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
