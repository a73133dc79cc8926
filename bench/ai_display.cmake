# The AI's debug log of 26 lines drawn with a bitmap font, against drawing
# the same texts straight through the titbits' text renderer.
add_executable(bench_ai_display ${CMAKE_CURRENT_LIST_DIR}/bench_ai_display.cpp)
target_include_directories(bench_ai_display PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_ai_display PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
