# The microphone's clean-ups of one call per talk block, with the codec.
find_package(benchmark REQUIRED)
add_executable(qv_bench_processing ${CMAKE_CURRENT_LIST_DIR}/processing_bench.cpp)
target_link_libraries(qv_bench_processing PRIVATE qv_sound benchmark::benchmark)
set_target_properties(qv_bench_processing PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
