# Forty ground effects: their own Render for one frame and one paint request
# into the background picture, against SDL 2 blitting the same pictures
# pre-decoded and colour-keyed (SDL 2 through dlopen as in the sprites benchmark).
add_executable(bench_elements_fx ${CMAKE_CURRENT_LIST_DIR}/bench_elements_fx.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_sprites_sdl2.cpp)
target_include_directories(bench_elements_fx PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_elements_fx PRIVATE rz_elements benchmark::benchmark ${CMAKE_DL_LIBS})
