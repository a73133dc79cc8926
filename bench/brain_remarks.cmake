add_executable(bench_brain_remarks ${CMAKE_CURRENT_LIST_DIR}/bench_brain_remarks.cpp)
target_include_directories(bench_brain_remarks PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_brain_remarks PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_brain_remarks PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
