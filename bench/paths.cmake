add_executable(bench_paths ${CMAKE_CURRENT_LIST_DIR}/bench_paths.cpp)
target_include_directories(bench_paths PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_paths PRIVATE TW_PWAY_WRITER="${PROJECT_SOURCE_DIR}/tests/support/pway_fixtures.py")
target_link_libraries(bench_paths PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
