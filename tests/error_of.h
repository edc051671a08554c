#pragma once
// The message of the Quorbel_error that `f` raises, or "" when it raises none.
#include <string>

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
