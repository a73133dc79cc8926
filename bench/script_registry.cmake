add_executable(bench_script_registry ${CMAKE_CURRENT_LIST_DIR}/bench_script_registry.cpp)
target_link_libraries(bench_script_registry PRIVATE rz_scripting benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_script_registry PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
