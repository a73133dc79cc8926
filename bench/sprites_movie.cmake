# The old-movie effect over a 1024 x 768 screen against one copy of that screen.
add_executable(bench_sprites_movie ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_movie.cpp)
target_include_directories(bench_sprites_movie PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_sprites_movie PRIVATE rz_sprites benchmark::benchmark)
