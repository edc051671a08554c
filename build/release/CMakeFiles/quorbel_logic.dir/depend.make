# Empty dependencies file for quorbel_logic.
# This may be replaced when dependencies are built.
