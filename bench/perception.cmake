add_executable(bench_perception ${CMAKE_CURRENT_LIST_DIR}/bench_perception.cpp)
target_include_directories(bench_perception PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_perception PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_perception PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
