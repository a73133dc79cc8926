# A hundred player characters drawn with their shadows by their own Render,
# against SDL 2 blitting the same pictures pre-decoded, colour-keyed and
# blended (SDL 2 through dlopen as in the sprites benchmark).
add_executable(bench_pc_draw ${CMAKE_CURRENT_LIST_DIR}/bench_pc_draw.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_sdl2.cpp)
target_include_directories(bench_pc_draw PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_pc_draw PRIVATE rz_elements benchmark::benchmark ${CMAKE_DL_LIBS})
