# Settings, language and emoticon files are all read by one parser; users
# edit them by hand and copy them between machines.
add_executable(qv_fuzz_config_file ${CMAKE_CURRENT_LIST_DIR}/config_file_fuzz.cpp)
target_link_libraries(qv_fuzz_config_file PRIVATE qv_settings)
target_link_options(qv_fuzz_config_file PRIVATE -fsanitize=fuzzer)
set_target_properties(qv_fuzz_config_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME fuzz_config_file_seeds
  COMMAND qv_fuzz_config_file -runs=0 ${CMAKE_CURRENT_LIST_DIR}/config_seeds)
