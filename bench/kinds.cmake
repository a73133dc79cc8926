add_executable(bench_kinds ${CMAKE_CURRENT_LIST_DIR}/bench_kinds.cpp)
target_include_directories(bench_kinds PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_kinds PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_kinds PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
