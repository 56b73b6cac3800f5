# Calls through real PulseAudio and PipeWire servers that the test starts
# for each peer (root only; skipped otherwise).
find_program(QV_SERVERS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QV_SERVERS_PYTHON)
  add_test(NAME e2e_sound_servers
    COMMAND ${QV_SERVERS_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/sound_servers_test.py)
  set_tests_properties(e2e_sound_servers PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
