# The window search of a second start and of the hot key (needs an X display).
find_package(benchmark REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_BENCH IMPORTED_TARGET xcb)
if(XCB_BENCH_FOUND)
  add_executable(qv_bench_hook ${CMAKE_CURRENT_LIST_DIR}/hook_bench.cpp)
  target_link_libraries(qv_bench_hook PRIVATE qv_platform PkgConfig::XCB_BENCH benchmark::benchmark)
  set_target_properties(qv_bench_hook PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
