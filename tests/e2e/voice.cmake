# Talk, radio and conference between whole programs on virtual sound cards.
# The recordings are compared with numpy, which the system python has from
# its Debian package.
find_program(QV_VOICE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QV_VOICE_PYTHON)
  foreach(run voice voice_conference voice_killed voice_vanish voice_network voice_room
          voice_playout voice_duplex)
    add_test(NAME e2e_${run} COMMAND ${QV_VOICE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${run}_test.py)
    set_tests_properties(e2e_${run} PROPERTIES
      ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
      SKIP_RETURN_CODE 77 TIMEOUT 900)
  endforeach()
  # Its figures are the canceller's decisions on dated frames: alone, a busy
  # machine's late frames do not stand in for the room.
  set_tests_properties(e2e_voice_duplex PROPERTIES RUN_SERIAL TRUE)
endif()
# The clean-ups offline, on recorded signals (voice_lab.py drives it).
add_executable(qv_voice_lab ${CMAKE_CURRENT_LIST_DIR}/tools/qv_voice_lab.cpp)
target_link_libraries(qv_voice_lab PRIVATE qv_sound)
set_target_properties(qv_voice_lab PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
