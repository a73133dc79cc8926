# The window stack's redraw loop over 100 widgets, nothing or one changed,
# against one full redraw of the same window.
add_executable(bench_ui_widgets ${CMAKE_CURRENT_LIST_DIR}/bench_ui_widgets.cpp)
target_link_libraries(bench_ui_widgets PRIVATE kw_ui benchmark::benchmark)
