# What each sound backend adds to the delay, on servers the benchmark starts.
find_package(benchmark REQUIRED)
add_executable(qv_bench_device ${CMAKE_CURRENT_LIST_DIR}/device_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/unit/audio/TPulseServer.cpp)
target_link_libraries(qv_bench_device PRIVATE qv_audio_backends benchmark::benchmark)
if(QV_WITH_ALSA)
  target_compile_definitions(qv_bench_device PRIVATE QV_HAVE_ALSA=1)
  pkg_check_modules(QV_BENCH_ALSA IMPORTED_TARGET alsa)
  target_link_libraries(qv_bench_device PRIVATE PkgConfig::QV_BENCH_ALSA)
endif()
set_target_properties(qv_bench_device PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
