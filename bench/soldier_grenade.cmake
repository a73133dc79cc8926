add_executable(bench_soldier_grenade ${CMAKE_CURRENT_LIST_DIR}/bench_soldier_grenade.cpp)
target_include_directories(bench_soldier_grenade PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_soldier_grenade PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_soldier_grenade PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
