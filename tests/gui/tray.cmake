# The real program beside a real panel (tint2) under openbox on a private
# Xvfb display: the tray icon comes with a late panel and after a restart,
# and the window is never left hidden when the tray goes.
add_executable(qv_screen_grab ${CMAKE_CURRENT_LIST_DIR}/QVScreenGrab.cpp)
target_link_libraries(qv_screen_grab PRIVATE Qt6::Gui)
set_target_properties(qv_screen_grab PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME GuiTrayComesAndGoes
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tray_panel_test.py
      $<TARGET_FILE:Quorvane> $<TARGET_FILE:qv_screen_grab>)
  set_tests_properties(GuiTrayComesAndGoes PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # Under the same window manager with a dark colour scheme: the windows'
  # own bottom rows are dark (the light handle below them is openbox's).
  add_test(NAME GuiDarkSchemeWindowsEndDark
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/dark_frame_test.py
      $<TARGET_FILE:Quorvane> $<TARGET_FILE:qv_screen_grab>)
  set_tests_properties(GuiDarkSchemeWindowsEndDark PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
