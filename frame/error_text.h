#pragma once
// Texts of the window's boxes, free of the toolkit so that they can be checked alone.
#include <string>
#include <string_view>

// The text of the error box: the error's message, with "." appended when its last
// character sorts after "." (a letter or a digit, say). ")" or "-" sort before it
// and get none; neither does a text that already ends in "." or an empty one.
std::string Error_box_text(std::string_view message);

// The application's title: the program file's name without its folder, cut at
// its first ".".
std::string Application_title(std::string_view program_path);
