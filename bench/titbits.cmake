# Debris particles, ticked and drawn, against SDL 2 blitting the same
# pictures pre-decoded; SDL 2 through dlopen as in the sprites benchmark.
add_executable(bench_titbits ${CMAKE_CURRENT_LIST_DIR}/bench_titbits.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_sdl2.cpp)
target_include_directories(bench_titbits PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_titbits PRIVATE rz_sprites benchmark::benchmark ${CMAKE_DL_LIBS})
