# Script interpreter against Lua 5.4 (Debian's liblua5.4-dev), in one run.
pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
add_executable(bench_virtualmachine ${CMAKE_CURRENT_LIST_DIR}/bench_virtualmachine.cpp)
target_include_directories(bench_virtualmachine PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_virtualmachine PRIVATE kw_vm benchmark::benchmark PkgConfig::LUA54)
