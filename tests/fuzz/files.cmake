# The extension hello, read from whatever any peer sends.
add_executable(qv_fuzz_extension_hello ${CMAKE_CURRENT_LIST_DIR}/extension_hello_fuzz.cpp)
target_link_libraries(qv_fuzz_extension_hello PRIVATE qv_net)
target_link_options(qv_fuzz_extension_hello PRIVATE -fsanitize=fuzzer)
add_test(NAME fuzz_extension_hello_seeds
  COMMAND qv_fuzz_extension_hello -runs=0 ${CMAKE_CURRENT_LIST_DIR}/extension_seeds)

# The messages of a transfer and the folder's rule for names.
add_executable(qv_fuzz_transfer_messages ${CMAKE_CURRENT_LIST_DIR}/transfer_messages_fuzz.cpp)
target_link_libraries(qv_fuzz_transfer_messages PRIVATE qv_comm_files)
target_link_options(qv_fuzz_transfer_messages PRIVATE -fsanitize=fuzzer)
add_test(NAME fuzz_transfer_messages_seeds
  COMMAND qv_fuzz_transfer_messages -runs=0 ${CMAKE_CURRENT_LIST_DIR}/transfer_seeds)
