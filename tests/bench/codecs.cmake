# Codec speed on talk blocks, ours side by side with spandsp's G.726 and raw
# libgsm on the same blocks.
find_package(benchmark REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPANDSP_BENCH REQUIRED IMPORTED_TARGET spandsp)
add_executable(qv_bench_codecs ${CMAKE_CURRENT_LIST_DIR}/codecs_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/common/CountingAllocator.cpp)
target_link_libraries(qv_bench_codecs PRIVATE qv_sound PkgConfig::SPANDSP_BENCH benchmark::benchmark)
target_compile_definitions(qv_bench_codecs PRIVATE QV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
set_target_properties(qv_bench_codecs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
