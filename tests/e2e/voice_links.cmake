# Calls and conferences over lost, late and forged command datagrams.
find_program(QV_LINKS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QV_LINKS_PYTHON)
  add_test(NAME e2e_voice_links COMMAND ${QV_LINKS_PYTHON}
    ${CMAKE_CURRENT_SOURCE_DIR}/voice_links_test.py)
  set_tests_properties(e2e_voice_links PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
