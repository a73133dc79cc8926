add_executable(bench_level_routing ${CMAKE_CURRENT_LIST_DIR}/bench_level_routing.cpp)
target_include_directories(bench_level_routing PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_level_routing PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_level_routing PRIVATE rz_level benchmark::benchmark benchmark::benchmark_main)
