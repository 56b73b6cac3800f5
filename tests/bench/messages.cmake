# A full chat line into the transcript, with and without emoticons.
find_package(benchmark REQUIRED)
add_executable(qv_bench_messages ${CMAKE_CURRENT_LIST_DIR}/messages_bench.cpp)
target_link_libraries(qv_bench_messages PRIVATE qv_comm benchmark::benchmark)
target_compile_definitions(qv_bench_messages PRIVATE QV_SMILES_DIR="${PROJECT_SOURCE_DIR}/resources/Smiles")
set_target_properties(qv_bench_messages PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
