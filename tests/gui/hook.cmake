# A real Qt window brought back by the hot key library and a second start,
# under Xvfb with and without a window manager.
if(TARGET QuorvaneHook)
  add_executable(qvhook_qt_window ${CMAKE_CURRENT_LIST_DIR}/hook/qvhook_qt_window.cpp)
  target_link_libraries(qvhook_qt_window PRIVATE qv_ui)
  set_target_properties(qvhook_qt_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  foreach(mode bare openbox)
    add_test(NAME hook_program_${mode}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hook/hook_program.sh ${mode}
        ${CMAKE_BINARY_DIR}/tests ${QV_APP_DIR})
    set_tests_properties(hook_program_${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
    add_test(NAME hook_qt_${mode}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hook/hook_qt.sh ${mode}
        ${CMAKE_BINARY_DIR}/tests $<TARGET_FILE:QuorvaneHook>)
    set_tests_properties(hook_qt_${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
