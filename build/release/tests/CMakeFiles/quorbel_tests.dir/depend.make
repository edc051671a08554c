# Empty dependencies file for quorbel_tests.
# This may be replaced when dependencies are built.
