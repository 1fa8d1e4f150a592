#pragma once

// Failures inside the engine and the loaders are thrown as CMrvException, always through
// ThrowError, which writes the failure to the runtime log first.

#include <exception>
#include <string>

class CMrvException : public std::exception {
public:
    explicit CMrvException(std::string text) : m_text(std::move(text)) {}

    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

constexpr size_t MRV_EXCEPTION_TEXT_MAX = 499;  // bytes, cut on a whole GBK character

// Logs an Error entry with the source place and throws the formatted message alone.
[[noreturn]] void ThrowError(const char* file, int line, const char* function, const char* format,
                             ...) __attribute__((format(printf, 4, 5)));

#define MRV_THROW(...) ThrowError(__FILE__, __LINE__, __func__, __VA_ARGS__)
