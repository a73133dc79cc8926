add_executable(bench_brain_save ${CMAKE_CURRENT_LIST_DIR}/bench_brain_save.cpp)
target_include_directories(bench_brain_save PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_brain_save PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
