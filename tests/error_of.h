#pragma once
// The message of the Quorbel_error that `f` raises, or "" when it raises none.
#include <string>
#include <vector>

#include "frame/quorbel_error.h"

template <class F>
std::string Error_of(F&& f) {
    try {
        f();
    } catch (const Quorbel_error& e) {
        return e.what();
    }
    return "";
}

// The message and the detail of the Quorbel_error that `f` raises; empty when it raises none.
struct Raised {
    std::string message, detail;
};
template <class F>
Raised Raised_by(F&& f) {
    try {
        f();
    } catch (const Quorbel_error& e) {
        return {e.what(), e.Detail()};
    }
    return {};
}

// The place that the Quorbel_error `f` raises tells, as "name=value" items in
// order ("row=0", "last_finite=-4.5e+201", "output=none"), and its text; empty
// when it raises none.
struct Told_place {
    std::vector<std::string> values;
    std::string text;
};
inline std::string Place_item_text(const Place_value& value) {
    struct Shown {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return Place_number(v); }
        std::string operator()(const std::string& v) const { return v; }
    };
    return value.Name + "=" + std::visit(Shown{}, value.Value);
}
template <class F>
Told_place Place_of(F&& f) {
    try {
        f();
    } catch (const Quorbel_error& e) {
        Told_place told{{}, e.Place().Text};
        for (const Place_value& value : e.Place().Values) told.values.push_back(Place_item_text(value));
        return told;
    }
    return {};
}
