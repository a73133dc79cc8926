# MD5 throughput against OpenSSL's, and the wake-up event's hand-over latency.
add_executable(bench_foundation_chunks ${CMAKE_CURRENT_LIST_DIR}/foundation_chunks.cpp)
target_link_libraries(bench_foundation_chunks PRIVATE kw_foundation OpenSSL::Crypto benchmark::benchmark)
