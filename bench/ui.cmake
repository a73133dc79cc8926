# One software-cursor refresh (plain, shadow, scope) against the two plain
# blits that any refresh must at least make, on the same surfaces.
add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/bench_ui.cpp)
target_link_libraries(bench_ui PRIVATE kw_ui benchmark::benchmark)
