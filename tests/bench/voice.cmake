# Whole voice sessions in one process, in a private network namespace (root):
# CPU per peer of a six-party conference, mouth-to-ear delay of a call.
find_package(benchmark REQUIRED)
add_executable(qv_bench_voice ${CMAKE_CURRENT_LIST_DIR}/voice_bench.cpp)
target_link_libraries(qv_bench_voice PRIVATE qv_core benchmark::benchmark)
target_compile_definitions(qv_bench_voice PRIVATE QV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
set_target_properties(qv_bench_voice PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
