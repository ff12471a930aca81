# The stored fixture files (StoredFileBuilder.h) that screen tests and benchmarks
# share: no test framework in it. Included by tests/support and bench/support, so it
# exists in the test build and in the benchmark build (tests off) alike.
if(NOT TARGET kelvane_file_builder)
  add_library(kelvane_file_builder STATIC ${PROJECT_SOURCE_DIR}/tests/support/StoredFileBuilder.cpp)
  target_include_directories(kelvane_file_builder PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kelvane_file_builder PRIVATE ${KELVANE_WARNINGS})
  target_link_libraries(kelvane_file_builder PUBLIC app)
endif()
