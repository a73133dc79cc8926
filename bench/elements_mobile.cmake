# Ten moving scenery elements per tick (move, carried geometry, line
# crossings) against the same translations on plain arrays and the grid's
# line query on the same steps.
add_executable(bench_elements_mobile ${CMAKE_CURRENT_LIST_DIR}/bench_elements_mobile.cpp)
target_link_libraries(bench_elements_mobile PRIVATE rz_elements benchmark::benchmark)
