# WAV files given to the virtual sound card and the event sound player.
add_executable(qv_fuzz_audio_clip ${CMAKE_CURRENT_LIST_DIR}/audio_clip_fuzz.cpp)
target_link_libraries(qv_fuzz_audio_clip PRIVATE qv_platform)
target_link_options(qv_fuzz_audio_clip PRIVATE -fsanitize=fuzzer)
set_target_properties(qv_fuzz_audio_clip PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME fuzz_audio_clip_seeds
  COMMAND qv_fuzz_audio_clip -runs=0 ${CMAKE_CURRENT_LIST_DIR}/audio_seeds)
