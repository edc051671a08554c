file(REMOVE_RECURSE
  "CMakeFiles/quorbel_tests.dir/conversions_test.cpp.o"
  "CMakeFiles/quorbel_tests.dir/conversions_test.cpp.o.d"
  "quorbel_tests"
  "quorbel_tests.pdb"
  "quorbel_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quorbel_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
