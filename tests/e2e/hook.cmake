# The hot key library and the second-start window search under Xvfb.
find_package(X11)
if(TARGET QuorvaneHook AND X11_FOUND)
  foreach(tool qvhook_xwin qvhook_host)
    add_executable(${tool} ${CMAKE_CURRENT_SOURCE_DIR}/hook/${tool}.cpp)
    target_link_libraries(${tool} PRIVATE qv_platform X11::X11)
    set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endforeach()
  foreach(mode bare openbox)
    add_test(NAME hook_x11_${mode}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hook/hook_x11.sh ${mode}
        ${CMAKE_BINARY_DIR}/tests $<TARGET_FILE:QuorvaneHook>)
    set_tests_properties(hook_x11_${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
  add_test(NAME hook_exports
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hook/hook_exports.sh $<TARGET_FILE:QuorvaneHook>)
endif()
