add_executable(bench_sound_data ${CMAKE_CURRENT_LIST_DIR}/bench_sound_data.cpp)
target_include_directories(bench_sound_data PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_sound_data PRIVATE rz_sound PkgConfig::VORBIS benchmark::benchmark)
target_compile_definitions(bench_sound_data PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
