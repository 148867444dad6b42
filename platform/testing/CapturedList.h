// CapturedList: what a test captured (requests sent, packets received), in order. Reading
// past its end records a test failure and gives an empty element, so a request that was
// never sent fails the test that expected it instead of ending the whole test program.
// Test code only (it reports through GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace platform {

template <class T>
class CapturedList : public std::vector<T> {
  public:
    using std::vector<T>::vector;

    const T& operator[](size_t i) const {
        if (i < this->size()) return std::vector<T>::operator[](i);
        ADD_FAILURE() << "nothing captured at position " << i << " (" << this->size()
                      << " captured)";
        return none();
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const {
        if (this->empty()) return (*this)[0];
        return std::vector<T>::back();
    }

  private:
    static const T& none() {
        static const T value{};
        return value;
    }
};

}  // namespace platform
