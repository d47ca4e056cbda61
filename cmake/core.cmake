# The build options of every target of ours, and the core library. Included by the top-level
# CMakeLists.txt and by fuzz/CMakeLists.txt, which builds the same core with clang's fuzzing
# instrumentation.

# Every target of ours links this: the warnings, and results that must be bit-exact, so no fused
# multiply-add anywhere.
add_library(ostrevan_build_options INTERFACE)
target_compile_options(ostrevan_build_options INTERFACE -Wall -Wextra -ffp-contract=off)

# The core: pure C++, no GTK, so unit tests and fuzz targets run without a display.
set(ostrevan_src ${CMAKE_CURRENT_LIST_DIR}/../src)
add_library(ostrevan_core STATIC
  ${ostrevan_src}/matrix/number_text.cpp
  ${ostrevan_src}/matrix/number.cpp
  ${ostrevan_src}/matrix/matrix.cpp
  ${ostrevan_src}/matrix/matrix_operations.cpp
  ${ostrevan_src}/matrix/matrix3.cpp
  ${ostrevan_src}/calibrator/calibration_matrix.cpp
  ${ostrevan_src}/calibrator/device_choice.cpp
  ${ostrevan_src}/calibrator/display_open_failure.cpp
  ${ostrevan_src}/calibrator/display_session.cpp
  ${ostrevan_src}/calibrator/layout.cpp
  ${ostrevan_src}/calibrator/line_queue.cpp
  ${ostrevan_src}/calibrator/overlay.cpp
  ${ostrevan_src}/calibrator/report.cpp
  ${ostrevan_src}/calibrator/set_notes.cpp
  ${ostrevan_src}/calibrator/solve.cpp
  ${ostrevan_src}/calibrator/touch_capture.cpp
  ${ostrevan_src}/calibrator/valid_utf8.cpp
)
target_include_directories(ostrevan_core PUBLIC ${ostrevan_src})
target_link_libraries(ostrevan_core PRIVATE ostrevan_build_options)
# The accuracy is specified with the library pow: GCC would otherwise turn pow(x, 2.0) into x*x
# at -O2, which differs from it in the last bit.
target_compile_options(ostrevan_core PRIVATE -fno-builtin-pow)
