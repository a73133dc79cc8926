# One tick of anti-collision steering for a crowd in a dense room, beside
# the plain steps of the same walkers.
add_executable(bench_steering ${CMAKE_CURRENT_LIST_DIR}/bench_steering.cpp)
target_include_directories(bench_steering PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/sprites)
target_link_libraries(bench_steering PRIVATE rz_sprites benchmark::benchmark benchmark::benchmark_main)
