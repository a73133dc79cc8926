# The mixing blits against SDL's own blitter on the same 5-6-5 surfaces.
add_executable(bench_graphics_alpha ${CMAKE_CURRENT_LIST_DIR}/bench_graphics_alpha.cpp)
target_link_libraries(bench_graphics_alpha PRIVATE kw_graphics benchmark::benchmark)
# The plain pixel model of the tests checks every routine's output first.
target_include_directories(bench_graphics_alpha PRIVATE ${PROJECT_SOURCE_DIR}/tests)
