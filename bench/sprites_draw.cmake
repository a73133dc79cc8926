# A frame's worth of sprite drawing (advance, decode, mask, blit) against
# SDL 2 blitting the same pictures pre-decoded; SDL 2 through dlopen as in
# the sprites benchmark.
add_executable(bench_sprites_draw ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_draw.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_sdl2.cpp)
target_include_directories(bench_sprites_draw PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_sprites_draw PRIVATE rz_sprites benchmark::benchmark ${CMAKE_DL_LIBS})
