# DisplayDebug of one view field with 40 obstacles into a 1024 x 768
# playfield, beside a plain scan-line fill of the same outline.
add_executable(bench_level_shadow ${CMAKE_CURRENT_LIST_DIR}/bench_level_shadow.cpp)
target_link_libraries(bench_level_shadow PRIVATE rz_level benchmark::benchmark)
