# Window titles, WM_CLASS values and recorded key events: what other programs
# on the X display hand to the window search and the hot key.
if(TARGET qv_hook_impl)
  add_executable(qv_fuzz_x11_input ${CMAKE_CURRENT_LIST_DIR}/x11_input_fuzz.cpp)
  target_link_libraries(qv_fuzz_x11_input PRIVATE qv_hook_impl)
  target_link_options(qv_fuzz_x11_input PRIVATE -fsanitize=fuzzer)
  set_target_properties(qv_fuzz_x11_input PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_test(NAME fuzz_x11_input_seeds
    COMMAND qv_fuzz_x11_input -runs=0 ${CMAKE_CURRENT_LIST_DIR}/hook_seeds)
endif()
