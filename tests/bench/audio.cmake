# One talk stream through the voice handlers (comm/voice) and the capture loop: CPU per
# direction and codec, and the delay the engine adds before a block leaves.
find_package(benchmark REQUIRED)
add_executable(qv_bench_audio ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp)
target_link_libraries(qv_bench_audio PRIVATE qv_comm_voice benchmark::benchmark)
set_target_properties(qv_bench_audio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
