# A windowed copy whose handler throws (root and Xvfb; skipped otherwise).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND AND QV_HAVE_QT)
  add_test(NAME e2e_gui_handler
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/gui_handler_test.py)
  set_tests_properties(e2e_gui_handler PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
