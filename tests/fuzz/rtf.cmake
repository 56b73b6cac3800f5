# Rich text of network text: builder and reader together.
add_executable(qv_fuzz_rtf ${CMAKE_CURRENT_LIST_DIR}/rtf_fuzz.cpp)
target_link_libraries(qv_fuzz_rtf PRIVATE qv_comm)
target_link_options(qv_fuzz_rtf PRIVATE -fsanitize=fuzzer)
set_target_properties(qv_fuzz_rtf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME fuzz_rtf_seeds
  COMMAND qv_fuzz_rtf -runs=0 ${CMAKE_CURRENT_LIST_DIR}/rtf_seeds)
