# Every datagram that reaches the control port goes through this path.
add_executable(qv_fuzz_receive_path ${CMAKE_CURRENT_LIST_DIR}/receive_path_fuzz.cpp)
target_link_libraries(qv_fuzz_receive_path PRIVATE qv_net)
target_link_options(qv_fuzz_receive_path PRIVATE -fsanitize=fuzzer)
# A short smoke run over the seed datagrams.
add_test(NAME fuzz_receive_path_seeds
  COMMAND qv_fuzz_receive_path -runs=0 ${CMAKE_CURRENT_LIST_DIR}/net_seeds)

# The same path into the program's own handlers, several datagrams a run.
add_executable(qv_fuzz_receive_handlers ${CMAKE_CURRENT_LIST_DIR}/receive_handlers_fuzz.cpp)
target_link_libraries(qv_fuzz_receive_handlers PRIVATE qv_term)
target_link_options(qv_fuzz_receive_handlers PRIVATE -fsanitize=fuzzer)
add_test(NAME fuzz_receive_handlers_seeds
  COMMAND qv_fuzz_receive_handlers -runs=0 ${CMAKE_CURRENT_LIST_DIR}/net_handler_seeds)
