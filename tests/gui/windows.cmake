# Window places, classes and buttons of the real program under Xvfb with a
# window manager.
add_executable(qv_identity_probe ${CMAKE_CURRENT_LIST_DIR}/qv_identity_probe.cpp)
target_link_libraries(qv_identity_probe PRIVATE qv_ui Qt6::Test)
set_target_properties(qv_identity_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME GuiWindowPlacesClassesAndButtons
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_places_test.sh $<TARGET_FILE:Quorvane> $<TARGET_FILE:qv_identity_probe>)
set_tests_properties(GuiWindowPlacesClassesAndButtons PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
