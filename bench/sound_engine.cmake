add_executable(bench_sound_engine ${CMAKE_CURRENT_LIST_DIR}/bench_sound_engine.cpp)
target_include_directories(bench_sound_engine PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_sound_engine PRIVATE rz_sound benchmark::benchmark)
target_compile_definitions(bench_sound_engine PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
