# Talk, radio and conference between whole programs on virtual sound cards.
# The recordings are compared with numpy, which the system python has from
# its Debian package.
find_program(QV_VOICE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QV_VOICE_PYTHON)
  foreach(run voice voice_conference voice_killed voice_vanish voice_network voice_room
          voice_playout)
    add_test(NAME e2e_${run} COMMAND ${QV_VOICE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${run}_test.py)
    set_tests_properties(e2e_${run} PROPERTIES
      ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
      SKIP_RETURN_CODE 77 TIMEOUT 900)
  endforeach()
endif()
