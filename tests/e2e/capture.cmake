# The discovery datagrams of two real copies, seen on the wire by tcpdump.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME e2e_capture_discovery
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/capture_test.py
            --program $<TARGET_FILE:Quorvane>)
  set_tests_properties(e2e_capture_discovery PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
    LABELS e2e)
endif()
