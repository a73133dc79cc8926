add_executable(bench_npc ${CMAKE_CURRENT_LIST_DIR}/bench_npc.cpp)
target_include_directories(bench_npc PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_npc PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_npc PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
