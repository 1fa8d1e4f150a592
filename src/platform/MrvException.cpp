#include "MrvException.h"

#include <cstdarg>
#include <cstdio>

#include "Gbk.h"
#include "LogMgr.h"

void ThrowError(const char* file, int line, const char* function, const char* format, ...) {
    char    text[MRV_EXCEPTION_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf cuts at a byte; never leave half a character at the end.
    std::string message = GbkTruncate(text, MRV_EXCEPTION_TEXT_MAX);
    if (g_pLogMgr != nullptr) {
        g_pLogMgr->Write(LogLevel::Error, file, line, function, message);
    }
    throw CMrvException(std::move(message));
}
