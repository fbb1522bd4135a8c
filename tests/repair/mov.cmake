# Movie (MOV/MP4/M4V) repair: unit tests on hand-built streams and end-to-end
# repairs of generated recordings.
vr_add_fixture(mov_media COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-mov-media.sh)

vr_add_gtest(mov_units
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MovScanTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MovMediaWriterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MovTestSupport.cpp
  LIBS vr_repair)
target_include_directories(mov_units PRIVATE ${CMAKE_CURRENT_LIST_DIR})

vr_add_gtest(mov_aac
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AacFrameSearchTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MovTestSupport.cpp
  LIBS vr_repair
  FIXTURES mov_media)
target_include_directories(mov_aac PRIVATE ${CMAKE_CURRENT_LIST_DIR})
