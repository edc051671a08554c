#pragma once
// The frame the three tests share: pause, timed classification of the 10000 test
// images, and the accuracy, total time and time per image in the stage's labels.
#include "frame/failure_place.h"
#include "frame/program.h"

struct Test_stage {
    Control button;
    Control caption;
    Control total_label;     // "All_t[ms]=..."
    Control per_image_label;
    const char* per_image_prefix;  // "talg3[ms]=" and the others
    Control accuracy_label;
};

// The texts a finished test shows.
std::string Total_time_text(std::int32_t elapsed_ms);
std::string Per_image_text(const char* prefix, std::int32_t elapsed_ms, char decimal_separator);
std::string Accuracy_text(double accuracy, char decimal_separator);
// Elapsed milliseconds of a duration, whole hours (and days) dropped.
std::int32_t Elapsed_ms_of(Date_time duration);

// "Algorithm-3", "Algorithm-2", "Algorithm-1" or "Algorithm-4".
std::string Test_name(const Test_stage& t);

// The place of a fault in a test: the algorithm and the test image.
Failure_place Test_failure_place(const Test_stage& t, int image);
