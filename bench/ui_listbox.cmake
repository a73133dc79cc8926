# Filling a list box with 1,000 two-line items and redrawing a 20-line list,
# against one silent layout of the same text.
add_executable(bench_ui_listbox ${CMAKE_CURRENT_LIST_DIR}/bench_ui_listbox.cpp)
target_link_libraries(bench_ui_listbox PRIVATE kw_ui benchmark::benchmark)
