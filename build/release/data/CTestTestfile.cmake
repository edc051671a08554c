# CMake generated Testfile for 
# Source directory: /work/main/data
# Build directory: /work/main/build/release/data
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
