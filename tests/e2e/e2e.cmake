# Whole programs in network namespaces (root only; skipped otherwise).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME e2e_presence
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/presence_test.py)
  set_tests_properties(e2e_presence PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 600)
  add_test(NAME e2e_cli
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.py)
  set_tests_properties(e2e_cli PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
