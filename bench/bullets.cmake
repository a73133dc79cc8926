add_executable(bench_bullets ${CMAKE_CURRENT_LIST_DIR}/bench_bullets.cpp)
target_link_libraries(bench_bullets PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
target_include_directories(bench_bullets PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_bullets PRIVATE TW_LEVEL_WRITER="${PROJECT_SOURCE_DIR}/tests/support/level_writer.py")
