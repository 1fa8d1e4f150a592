#pragma once

// The crash handler. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) appends what the
// runtime log has not written yet (LogTakeUnwritten), then two lines,
//     <ExceptionCode>%08x</ExceptionCode>   the signal number
//     <ExceptionAddr>%08x</ExceptionAddr>   the address of the faulting instruction
// and writes a crash record with the game's state next to it (crash_<start time>_<pid>.xml in
// the state folder); then the signal's default action ends the process as it would have
// without us. The handler runs on an alternate stack and uses only async-signal-safe calls:
// every path and descriptor is prepared beforehand, nothing is allocated, no stdio.

#include <cstddef>
#include <cstdint>
#include <filesystem>

// What the crash record says about the game: the current and previous state ids and the
// current state's step; -1 each while there is no state manager.
struct CrashStateIds {
    int32_t current  = -1;
    int32_t previous = -1;
    int32_t step     = -1;
};
// Called inside the signal handler: it may only read memory.
using CrashStateReader = CrashStateIds (*)();

constexpr uint32_t CRASH_REPORT_PRODUCT = 10;  // the numbers the crash report carries
constexpr uint32_t CRASH_REPORT_BUILD   = 211;

// Installs the handler; the record goes into `recordFolder`. False (nothing installed) when the
// record's path does not fit.
bool CrashLogInstall(const std::filesystem::path& recordFolder, CrashStateReader reader);
// Restores the handlers found at installation and closes the log descriptor.
void CrashLogUninstall();

// The runtime log the handler appends to: opened now for appending (never created, so a crash
// without a log leaves none behind); closed again by CrashLogDetachLog.
bool CrashLogAttachLog(const std::filesystem::path& logPath);
void CrashLogDetachLog();

// Where this run's crash record would be written; empty before CrashLogInstall.
std::filesystem::path CrashLogRecordPath();

// Async-signal-safe formatting, for the handler: at least `minDigits` lower-case hex digits;
// a signed decimal. Both return the characters written (never more than `size`, no NUL).
size_t CrashFormatHex(char* out, size_t size, uint64_t value, int minDigits);
size_t CrashFormatDecimal(char* out, size_t size, int64_t value);
