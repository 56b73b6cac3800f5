# The receive path into the manager's own handlers and the terminal output.
add_executable(qv_fuzz_manager_receive ${CMAKE_CURRENT_LIST_DIR}/manager_receive_fuzz.cpp)
target_link_libraries(qv_fuzz_manager_receive PRIVATE qv_term qv_core)
target_link_options(qv_fuzz_manager_receive PRIVATE -fsanitize=fuzzer)
add_test(NAME fuzz_manager_receive_seeds
  COMMAND qv_fuzz_manager_receive -runs=0 ${CMAKE_CURRENT_LIST_DIR}/manager_seeds)
