#pragma once
// The data files, at their fixed places relative to the working directory.
// The form writes them with "\" as the separator; here it is "/".
#include <string>

inline constexpr const char* Train_images_file = "Mnist/train-images.idx3-ubyte";
inline constexpr const char* Train_labels_file = "Mnist/train-labels.idx1-ubyte";
inline constexpr const char* Test_images_file = "Mnist/t10k-images.idx3-ubyte";
inline constexpr const char* Test_labels_file = "Mnist/t10k-labels.idx1-ubyte";

// "VMproect\" + the name typed into Edit3, exactly as typed, + ".VM".
inline std::string T_pattern_path(const std::string& name) { return "VMproect/" + name + ".VM"; }
