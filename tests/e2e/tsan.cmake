# In a ThreadSanitizer build (-DQV_SANITIZE_THREAD=ON), a call and a
# conference between whole programs; scripts/test.sh builds only the
# program there and runs this label.
find_program(QV_TSAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QV_SANITIZE_THREAD AND QV_TSAN_PYTHON)
  add_test(NAME e2e_tsan_voice COMMAND ${QV_TSAN_PYTHON}
    ${CMAKE_CURRENT_SOURCE_DIR}/tsan_voice_test.py)
  set_tests_properties(e2e_tsan_voice PROPERTIES LABELS tsan
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
