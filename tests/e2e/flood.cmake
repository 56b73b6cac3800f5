# Floods, forged senders and bursts against a whole program (root only).
add_executable(qv_flood ${CMAKE_CURRENT_LIST_DIR}/tools/qv_flood.cpp)
target_link_libraries(qv_flood PRIVATE qv_net)
set_target_properties(qv_flood PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME e2e_flood
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/flood_test.py)
  set_tests_properties(e2e_flood PROPERTIES
    ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};QV_FLOOD=$<TARGET_FILE:qv_flood>;PYTHONDONTWRITEBYTECODE=1"
    SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
