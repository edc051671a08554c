#pragma once
// A fixed array indexed Lo..Hi, so the code can use the model's own index ranges
// (images from 1, the bias at 0) without off-by-one shifts at every use.
#include <cassert>
#include <cstddef>

template <class T, int Lo, int Hi>
struct Bounded_array {
    static_assert(Hi >= Lo);
    static constexpr int Low = Lo;
    static constexpr int High = Hi;
    static constexpr std::size_t Count = static_cast<std::size_t>(Hi - Lo + 1);

    T Items[Count];

    T& operator[](int index) {
        assert(index >= Lo && index <= Hi);
        return Items[index - Lo];
    }
    const T& operator[](int index) const {
        assert(index >= Lo && index <= Hi);
        return Items[index - Lo];
    }
    T* data() { return Items; }
    const T* data() const { return Items; }
    T* begin() { return Items; }
    T* end() { return Items + Count; }
    const T* begin() const { return Items; }
    const T* end() const { return Items + Count; }
};
