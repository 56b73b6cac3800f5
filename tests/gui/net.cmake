# The Qt side of handing receive-thread work to the GUI thread.
add_executable(qv_gui_dispatch_tests ${CMAKE_CURRENT_LIST_DIR}/QtDispatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QVGuiTestMain.cpp)
target_link_libraries(qv_gui_dispatch_tests PRIVATE qv_ui Qt6::Test GTest::gtest)
set_target_properties(qv_gui_dispatch_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(qv_gui_dispatch_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
