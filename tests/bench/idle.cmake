# Idle cost of the real program, both front ends: wake-ups of all threads,
# resident memory and the CPU of a start (root: each copy gets a private
# network namespace; the window front end needs Xvfb).
find_package(benchmark REQUIRED)
add_executable(qv_bench_idle ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
target_link_libraries(qv_bench_idle PRIVATE benchmark::benchmark)
target_compile_definitions(qv_bench_idle PRIVATE QV_PROGRAM="${QV_APP_DIR}/Quorvane")
set_target_properties(qv_bench_idle PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
