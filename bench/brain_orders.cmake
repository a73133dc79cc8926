# 80 NPCs ordered at once with GoTo, beside the grid's straight-line test and
# gate route search for the same targets.
add_executable(bench_brain_orders ${CMAKE_CURRENT_LIST_DIR}/bench_brain_orders.cpp)
target_include_directories(bench_brain_orders PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/sprites)
target_link_libraries(bench_brain_orders PRIVATE rz_ai benchmark::benchmark benchmark::benchmark_main)
