# The restore key through the desktop portal: a fake portal on a private
# session bus (dbus-run-session) for the window code, and the real program
# under a headless Wayland compositor (weston).
add_executable(qv_fake_portal ${CMAKE_CURRENT_LIST_DIR}/qv_fake_portal.cpp)
target_link_libraries(qv_fake_portal PRIVATE Qt6::DBus)
set_target_properties(qv_fake_portal PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

add_executable(qv_gui_portal_tests ${CMAKE_CURRENT_LIST_DIR}/PortalShortcutsTest.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/QVGuiTestMain.cpp)
target_link_libraries(qv_gui_portal_tests PRIVATE qv_ui Qt6::Test GTest::gtest)
set_target_properties(qv_gui_portal_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
find_program(QV_DBUS_RUN_SESSION dbus-run-session)
if(QV_DBUS_RUN_SESSION)
  add_test(NAME GuiPortalShortcuts
    COMMAND ${QV_DBUS_RUN_SESSION} -- $<TARGET_FILE:qv_gui_portal_tests>)
  set_tests_properties(GuiPortalShortcuts PROPERTIES TIMEOUT 300
    ENVIRONMENT "QV_FAKE_PORTAL=$<TARGET_FILE:qv_fake_portal>;QT_QPA_PLATFORM=offscreen")
endif()
add_test(NAME GuiWaylandSessionHotKey
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/wayland_session_test.sh $<TARGET_FILE:Quorvane> $<TARGET_FILE:qv_fake_portal>)
set_tests_properties(GuiWaylandSessionHotKey PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
