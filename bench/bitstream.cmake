add_executable(bitstream_bench ${CMAKE_CURRENT_LIST_DIR}/bitstream_bench.cpp)
target_link_libraries(bitstream_bench PRIVATE vr_bitstream benchmark::benchmark)
target_compile_definitions(bitstream_bench PRIVATE
  VR_BITSTREAM_FIXTURES="${CMAKE_SOURCE_DIR}/tests/bitstream/fixtures")
