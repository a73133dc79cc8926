add_executable(bench_sound_music ${CMAKE_CURRENT_LIST_DIR}/bench_sound_music.cpp)
target_link_libraries(bench_sound_music PRIVATE rz_sound benchmark::benchmark)
