# Frame decoding against SDL 2's own RLE blitter. SDL 2 is reached only by
# bench_sprites_sdl2.cpp, through dlopen: the SDL 1.2 layer that the engine
# links exports the same function names, so the two are never linked together.
pkg_check_modules(SDL2_HEADERS REQUIRED sdl2)
add_executable(bench_sprites ${CMAKE_CURRENT_LIST_DIR}/bench_sprites.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_sdl2.cpp)
target_include_directories(bench_sprites PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_sprites PRIVATE rz_sprites benchmark::benchmark ${CMAKE_DL_LIBS})
