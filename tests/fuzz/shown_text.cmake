# What the views show of network text, emoticons included.
add_executable(qv_fuzz_shown_text ${CMAKE_CURRENT_LIST_DIR}/shown_text_fuzz.cpp)
target_link_libraries(qv_fuzz_shown_text PRIVATE qv_comm)
target_link_options(qv_fuzz_shown_text PRIVATE -fsanitize=fuzzer)
set_target_properties(qv_fuzz_shown_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME fuzz_shown_text_seeds
  COMMAND qv_fuzz_shown_text -runs=0 ${CMAKE_CURRENT_LIST_DIR}/shown_text_seeds)
