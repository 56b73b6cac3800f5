# The options dialog reads the header of any file the user points it at.
add_executable(qv_fuzz_sound_header ${CMAKE_CURRENT_LIST_DIR}/sound_header_fuzz.cpp)
target_link_libraries(qv_fuzz_sound_header PRIVATE qv_comm)
target_link_options(qv_fuzz_sound_header PRIVATE -fsanitize=fuzzer)

# The stored IP list of the subnet page.
add_executable(qv_fuzz_ip_list ${CMAKE_CURRENT_LIST_DIR}/ip_list_fuzz.cpp)
target_link_libraries(qv_fuzz_ip_list PRIVATE qv_comm)
target_link_options(qv_fuzz_ip_list PRIVATE -fsanitize=fuzzer)
