# Messages, receipts, chat and chat commands between whole programs.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME e2e_messages
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/messages_test.py)
  set_tests_properties(e2e_messages PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
