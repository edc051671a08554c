
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/app/bitmap.cpp" "CMakeFiles/quorbel_logic.dir/app/bitmap.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/bitmap.cpp.o.d"
  "/work/main/app/controls.cpp" "CMakeFiles/quorbel_logic.dir/app/controls.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/controls.cpp.o.d"
  "/work/main/app/duration.cpp" "CMakeFiles/quorbel_logic.dir/app/duration.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/duration.cpp.o.d"
  "/work/main/app/headless_window.cpp" "CMakeFiles/quorbel_logic.dir/app/headless_window.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/headless_window.cpp.o.d"
  "/work/main/app/pending_handlers.cpp" "CMakeFiles/quorbel_logic.dir/app/pending_handlers.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/pending_handlers.cpp.o.d"
  "/work/main/app/stage_frame.cpp" "CMakeFiles/quorbel_logic.dir/app/stage_frame.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/stage_frame.cpp.o.d"
  "/work/main/app/start_up.cpp" "CMakeFiles/quorbel_logic.dir/app/start_up.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/start_up.cpp.o.d"
  "/work/main/app/text_number.cpp" "CMakeFiles/quorbel_logic.dir/app/text_number.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/app/text_number.cpp.o.d"
  "/work/main/data/input_vector.cpp" "CMakeFiles/quorbel_logic.dir/data/input_vector.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/data/input_vector.cpp.o.d"
  "/work/main/net/float_checks.cpp" "CMakeFiles/quorbel_logic.dir/net/float_checks.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/net/float_checks.cpp.o.d"
  "/work/main/state/network_state.cpp" "CMakeFiles/quorbel_logic.dir/state/network_state.cpp.o" "gcc" "CMakeFiles/quorbel_logic.dir/state/network_state.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
