# Sixty soldiers planning one search each in a tick, beside sorting their
# seek-point scores; the periodic work of sixty soldiers beside their ticks
# on the empty brain.
add_executable(bench_soldier_seek ${CMAKE_CURRENT_LIST_DIR}/bench_soldier_seek.cpp)
target_include_directories(bench_soldier_seek PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/sprites)
target_compile_definitions(bench_soldier_seek PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
target_link_libraries(bench_soldier_seek PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
