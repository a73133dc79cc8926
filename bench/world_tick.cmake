add_executable(bench_world_tick ${CMAKE_CURRENT_LIST_DIR}/bench_world_tick.cpp)
target_include_directories(bench_world_tick PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_world_tick PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_world_tick PRIVATE rz_world benchmark::benchmark benchmark::benchmark_main)
