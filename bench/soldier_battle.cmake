# Ten soldiers' battle decisions against four player characters while a
# friend shoots and no cover point is near, beside the same lines of fire
# asked straight of the grid.
add_executable(bench_soldier_battle ${CMAKE_CURRENT_LIST_DIR}/bench_soldier_battle.cpp)
target_include_directories(bench_soldier_battle PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_soldier_battle PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_soldier_battle PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
