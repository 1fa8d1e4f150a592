#pragma once

// printf-style formatting into a string of whatever length the text needs.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/Gbk.h"

// Callers carry the printf attribute; this one passes their check on to them.
[[gnu::format(printf, 1, 0)]] inline std::string FormatTextV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    return text;
}

[[gnu::format(printf, 1, 2)]] inline std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// As FormatText, with the format written in UTF-8 in our sources and made GBK first.
[[gnu::format(printf, 1, 2)]] inline std::string FormatGbkText(const char* utf8Format, ...) {
    const std::string format = Gbk(utf8Format);
    va_list           args;
    va_start(args, utf8Format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::string text = FormatTextV(format.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    return text;
}
