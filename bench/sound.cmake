add_executable(bench_sound ${CMAKE_CURRENT_LIST_DIR}/bench_sound.cpp)
target_link_libraries(bench_sound PRIVATE rz_sound benchmark::benchmark)
target_compile_definitions(bench_sound PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
