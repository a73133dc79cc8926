add_executable(bench_pathfinder ${CMAKE_CURRENT_LIST_DIR}/bench_pathfinder.cpp)
target_include_directories(bench_pathfinder PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_pathfinder PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_pathfinder PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
