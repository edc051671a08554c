# CMake generated Testfile for 
# Source directory: /work/main/train
# Build directory: /work/main/build/release/train
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
