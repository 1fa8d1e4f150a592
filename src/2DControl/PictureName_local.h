#pragma once

// A picture name as the controls' Create takes it: null for none.

#include <string>

inline const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}
