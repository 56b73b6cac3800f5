# The transfer benchmark's yardsticks (files_bench.py runs them and the
# program between namespaces).
add_executable(qv_bench_tls_copy ${CMAKE_CURRENT_LIST_DIR}/tls_copy.cpp)
target_link_libraries(qv_bench_tls_copy PRIVATE qv_net_tls)
set_target_properties(qv_bench_tls_copy PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
