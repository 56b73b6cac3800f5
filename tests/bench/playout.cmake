# The receive side of a call: what concealing lost blocks costs.
find_package(benchmark REQUIRED)
add_executable(qv_bench_playout ${CMAKE_CURRENT_LIST_DIR}/playout_bench.cpp)
target_link_libraries(qv_bench_playout PRIVATE qv_sound benchmark::benchmark)
set_target_properties(qv_bench_playout PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
