# Eighty non-player characters drawn by their own Render beside eighty
# player characters drawing the same pictures at the same places.
add_executable(bench_npc_draw ${CMAKE_CURRENT_LIST_DIR}/bench_npc_draw.cpp)
target_include_directories(bench_npc_draw PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_npc_draw PRIVATE rz_elements benchmark::benchmark benchmark::benchmark_main)
