# Text messages at full rate through a whole program in network namespaces
# (root); runs by hand, see the comment at the top of the source.
find_package(benchmark REQUIRED)
if(TARGET qv_flood AND TARGET Quorvane)
  add_executable(qv_bench_message_rate ${CMAKE_CURRENT_LIST_DIR}/message_rate_bench.cpp)
  target_link_libraries(qv_bench_message_rate PRIVATE benchmark::benchmark)
  target_compile_definitions(qv_bench_message_rate PRIVATE
    QV_APP_BINARY="$<TARGET_FILE:Quorvane>" QV_FLOOD_BINARY="$<TARGET_FILE:qv_flood>")
  add_dependencies(qv_bench_message_rate Quorvane qv_flood)
  set_target_properties(qv_bench_message_rate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
