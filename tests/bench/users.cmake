# The user registry with many senders and the ":users" listing.
find_package(benchmark REQUIRED)
add_executable(qv_bench_users ${CMAKE_CURRENT_LIST_DIR}/users_bench.cpp)
target_link_libraries(qv_bench_users PRIVATE qv_term benchmark::benchmark)
set_target_properties(qv_bench_users PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
