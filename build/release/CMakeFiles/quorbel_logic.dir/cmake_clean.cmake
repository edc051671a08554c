file(REMOVE_RECURSE
  "CMakeFiles/quorbel_logic.dir/app/bitmap.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/bitmap.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/controls.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/controls.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/duration.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/duration.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/headless_window.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/headless_window.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/pending_handlers.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/pending_handlers.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/stage_frame.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/stage_frame.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/start_up.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/start_up.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/app/text_number.cpp.o"
  "CMakeFiles/quorbel_logic.dir/app/text_number.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/data/input_vector.cpp.o"
  "CMakeFiles/quorbel_logic.dir/data/input_vector.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/net/float_checks.cpp.o"
  "CMakeFiles/quorbel_logic.dir/net/float_checks.cpp.o.d"
  "CMakeFiles/quorbel_logic.dir/state/network_state.cpp.o"
  "CMakeFiles/quorbel_logic.dir/state/network_state.cpp.o.d"
  "libquorbel_logic.a"
  "libquorbel_logic.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quorbel_logic.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
