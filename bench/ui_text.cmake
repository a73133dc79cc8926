# Text layout and drawing: silent layout of a paragraph, a screenful drawn
# with a bitmap font and with a TrueType font, against SDL_ttf drawing the
# same lines whole.
add_executable(bench_ui_text ${CMAKE_CURRENT_LIST_DIR}/bench_ui_text.cpp)
target_link_libraries(bench_ui_text PRIVATE kw_ui benchmark::benchmark)
target_compile_definitions(bench_ui_text PRIVATE TW_BENCH_FONT="${TW_CONSOLE_FONT}")
