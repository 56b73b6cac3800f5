# The receive path: matching, discovery reading, loopback datagrams through
# the receive thread and the GUI hand-over.
find_package(benchmark REQUIRED)
add_executable(qv_bench_net ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp)
target_link_libraries(qv_bench_net PRIVATE qv_net benchmark::benchmark)
set_target_properties(qv_bench_net PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
