# Widget tests on the offscreen platform, and the screenshot tool that
# scripts/screenshots.sh runs under Xvfb.
file(GLOB qv_gui_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Gui*Test.cpp)
add_executable(qv_gui_tests ${qv_gui_test_srcs} ${CMAKE_CURRENT_LIST_DIR}/QVGuiTestMain.cpp)
target_link_libraries(qv_gui_tests PRIVATE qv_ui Qt6::Test GTest::gtest)
set_target_properties(qv_gui_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(qv_gui_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};QT_QPA_PLATFORM=offscreen")

add_executable(qv_gui_screenshots ${CMAKE_CURRENT_LIST_DIR}/QVScreenshots.cpp)
target_link_libraries(qv_gui_screenshots PRIVATE qv_ui)
target_compile_definitions(qv_gui_screenshots PRIVATE QV_SHIPPED_APP_DIR="${QV_APP_DIR}")
set_target_properties(qv_gui_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The real program twice on a private Xvfb display.
find_package(X11 REQUIRED)
add_executable(qv_x11_probe ${CMAKE_CURRENT_LIST_DIR}/QVX11Probe.cpp)
target_link_libraries(qv_x11_probe PRIVATE X11::X11)
set_target_properties(qv_x11_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME GuiSecondStartRaisesTheFirst
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/second_start_test.sh $<TARGET_FILE:Quorvane> $<TARGET_FILE:qv_x11_probe>)
set_tests_properties(GuiSecondStartRaisesTheFirst PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
