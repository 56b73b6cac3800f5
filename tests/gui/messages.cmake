# The message and chat window on the offscreen platform.
add_executable(qv_gui_messages_tests ${CMAKE_CURRENT_LIST_DIR}/MessageFormTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageKeysTest.cpp ${CMAKE_CURRENT_LIST_DIR}/QtMessagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QVGuiTestMain.cpp)
target_include_directories(qv_gui_messages_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/comm)
target_link_libraries(qv_gui_messages_tests PRIVATE qv_ui Qt6::Test GTest::gtest)
set_target_properties(qv_gui_messages_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(qv_gui_messages_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};QT_QPA_PLATFORM=offscreen")

# Screenshots of the two views (scripts/screenshots-messages.sh runs it).
add_executable(qv_messages_screenshots ${CMAKE_CURRENT_LIST_DIR}/messages_screenshots.cpp)
target_include_directories(qv_messages_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/comm)
target_link_libraries(qv_messages_screenshots PRIVATE qv_ui)
set_target_properties(qv_messages_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
