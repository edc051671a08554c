#pragma once
// Where a stage found the fault that ended a run: the item it was at, as named
// values for the run's record ("row" 0, "column" 13, ...) and as one sentence
// for the command line. The error box shows the message alone; the place
// travels with the error (Quorbel_error::Place) to whoever records the run.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct Place_value {
    std::string Name;  // the key in the run's record: "row", "neuron", "hidden_min"
    // An index, a number of the model, a name; none when the stage cannot tell.
    std::variant<std::monostate, std::int64_t, double, std::string> Value;
};

struct Failure_place {
    std::string Text;                 // "W1[0][13] (row 0, column 13); the last finite value, W1[0][12], is 4.5e+201"
    std::vector<Place_value> Values;  // in the order the text gives them; none for a file's fault, told in words
    bool Known() const { return !Values.empty(); }
};

// A number as the place's text gives it: the shortest digits that read back as
// the same double, "." as the separator whatever the locale; "inf", "nan".
std::string Place_number(double value);

// The index of the first of values[first..last] that is not finite; -1 when all are.
int First_not_finite(const double* values, int first, int last);
