# Discovery datagrams registered per second against 10, 100 and 1000 known peers.
find_package(benchmark REQUIRED)
add_executable(qv_bench_comm ${CMAKE_CURRENT_LIST_DIR}/comm_bench.cpp)
target_link_libraries(qv_bench_comm PRIVATE qv_core benchmark::benchmark)
set_target_properties(qv_bench_comm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
