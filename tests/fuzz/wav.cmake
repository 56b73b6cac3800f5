# WAV headers come from any file the user or a setting points at; coded voice
# comes from any peer on the network.
add_executable(qv_fuzz_wav_header ${CMAKE_CURRENT_LIST_DIR}/wav_header_fuzz.cpp)
target_link_libraries(qv_fuzz_wav_header PRIVATE qv_sound)
target_link_options(qv_fuzz_wav_header PRIVATE -fsanitize=fuzzer)
add_executable(qv_fuzz_codec_decode ${CMAKE_CURRENT_LIST_DIR}/codec_decode_fuzz.cpp)
target_link_libraries(qv_fuzz_codec_decode PRIVATE qv_sound)
target_link_options(qv_fuzz_codec_decode PRIVATE -fsanitize=fuzzer)
set_target_properties(qv_fuzz_wav_header qv_fuzz_codec_decode PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
# Short smoke runs over the seeds.
add_test(NAME fuzz_wav_header_seeds
  COMMAND qv_fuzz_wav_header -runs=0 ${CMAKE_CURRENT_LIST_DIR}/wav_seeds)
add_test(NAME fuzz_codec_decode_seeds
  COMMAND qv_fuzz_codec_decode -runs=0 ${CMAKE_CURRENT_LIST_DIR}/codec_seeds)
