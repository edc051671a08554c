# CMake generated Testfile for 
# Source directory: /work/main
# Build directory: /work/main/build/release
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("state")
subdirs("app")
subdirs("data")
subdirs("net")
subdirs("train")
subdirs("evaluate")
subdirs("tests")
subdirs("bench")
