#pragma once

// The runtime log: an XML file ("DefaultLog.xml" in the state folder) with a header that
// describes the run and the machine, then one LogEvent element per entry that passes the
// threshold. Safe to write from any thread.
//
// A flood of entries (a server that sends thousands of bad messages a second) must neither
// fill the disk nor cost a write each: the same entry from the same place within a second is
// counted and its count written once the second is over; a session writes at most
// MAX_SESSION_BYTES, and one entry says the rest is dropped; entries gather in a buffer written
// out every second, at once for an error, at the end and on a flush. The crash handler writes
// what the buffer holds before its own lines (LogTakeUnwritten), so a crash loses nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"

enum class LogLevel : int32_t { Information = 0, Warning = 1, Error = 2 };

// Thresholds: 0 writes errors only, 1 adds warnings, 2 writes everything.
constexpr int32_t LOG_THRESHOLD_ERRORS   = 0;
constexpr int32_t LOG_THRESHOLD_WARNINGS = 1;
constexpr int32_t LOG_THRESHOLD_ALL      = 2;

// Millisecond stamps for the repeat filter and the flushes; a test drives its own.
using LogClock = uint32_t (*)();

// What a log holds and has not written yet: the crash handler reads it without a lock.
struct LogUnwritten {
    const char*         data = nullptr;
    std::atomic<size_t> size{0};
};

class ILog {
public:
    ILog(std::string fileName, int32_t threshold)
        : m_fileName(std::move(fileName)), m_threshold(threshold) {}
    virtual ~ILog() = default;

    virtual void WriteEvent(LogLevel level, const char* file, int line, const char* function,
                            std::string_view message) = 0;
    virtual void                Flush() {}
    virtual const LogUnwritten* GetUnwritten() const { return nullptr; }

    const std::string& GetFileName() const { return m_fileName; }
    int32_t            GetThreshold() const { return m_threshold; }
    uint32_t           GetEntryCount() const { return m_entryCount; }
    void               CountEntry() { ++m_entryCount; }

protected:
    std::string m_fileName;
    int32_t     m_threshold;
    uint32_t    m_entryCount = 0;  // every entry passed to the log, written or not
};

class CLogXml : public ILog {
public:
    // A real session writes kilobytes, a long one with every entry a few megabytes.
    static constexpr uint64_t MAX_SESSION_BYTES = 16 * 1024 * 1024;
    static constexpr uint32_t REPEAT_WINDOW_MS  = 1000;  // repeats within it are counted
    static constexpr uint32_t FLUSH_EVERY_MS    = 1000;
    static constexpr size_t   BUFFER_BYTES      = 64 * 1024;
    static constexpr size_t   REPEAT_PLACES     = 8;  // places whose repeats are counted at once

    CLogXml(const std::string& fileName, int32_t threshold, LogClock clock = ClockRealMs);
    ~CLogXml() override;
    CLogXml(const CLogXml&)            = delete;
    CLogXml& operator=(const CLogXml&) = delete;

    void WriteEvent(LogLevel level, const char* file, int line, const char* function,
                    std::string_view message) override;
    void                Flush() override;  // the buffer and the counts so far
    const LogUnwritten* GetUnwritten() const override { return &m_unwritten; }

    bool IsOpen() const { return m_fd >= 0; }

private:
    // An entry written, and how often it came again since.
    struct Repeats {
        bool        used  = false;
        LogLevel    level = LogLevel::Information;
        std::string file;
        int         line = 0;
        std::string function;
        std::string message;
        uint32_t    since  = 0;
        uint32_t    count  = 0;
        uint32_t    lastId = 0;
    };

    void WriteHeader();
    bool IsRepeat(LogLevel level, const char* file, int line, const char* function,
                  std::string_view message, uint32_t now);
    void WriteCount(Repeats& repeats);
    void WriteEntry(LogLevel level, const char* file, int line, const char* function,
                    std::string_view message, uint32_t id);
    void Put(std::string_view text);  // into the buffer, or straight out when it does not fit
    void WriteOut();

    LogClock                           m_clock;
    int                                m_fd = -1;
    std::unique_ptr<char[]>            m_buffer;  // fixed: the crash handler may read it any time
    LogUnwritten                       m_unwritten;
    uint64_t                           m_sessionBytes = 0;
    bool                               m_full         = false;
    uint32_t                           m_lastWriteOut = 0;
    std::array<Repeats, REPEAT_PLACES> m_repeats;
    std::string                        m_entry;  // reused for each entry's text
};

class CLogMgr {
public:
    explicit CLogMgr(const std::filesystem::path& path = DefaultPath(),
                     int32_t threshold = LOG_THRESHOLD_ERRORS, LogClock clock = ClockRealMs);
    ~CLogMgr();
    CLogMgr(const CLogMgr&)            = delete;
    CLogMgr& operator=(const CLogMgr&) = delete;

    void Write(LogLevel level, const char* file, int line, const char* function,
               std::string_view message);
    // Writes out what waits: before a failure is shown, which the player may end any way.
    void Flush();

    // True the first time a key comes to this log, false after: for a report that a caller
    // may repeat every frame, such as a missing file. Past MAX_REPORTED_KEYS keys (a broken pack
    // misses a few hundred files; a server naming endless items would make more) no more are
    // kept or reported, which the log says once.
    static constexpr size_t MAX_REPORTED_KEYS = 10000;
    bool                    IsFirstReport(std::string_view key);

    const std::filesystem::path& GetPath() const { return m_path; }
    static std::filesystem::path DefaultPath();  // DefaultLog.xml in the state folder
    // The log of a client started while another runs: "DefaultLog.<pid>.xml" beside it.
    static std::filesystem::path SecondClientPath(uint32_t pid);

private:
    void WriteLocked(LogLevel level, const char* file, int line, const char* function,
                     std::string_view message);

    std::mutex                         m_lock;
    std::filesystem::path              m_path;
    std::vector<std::unique_ptr<ILog>> m_writers;
    ILog*                              m_current = nullptr;
    std::set<std::string, std::less<>> m_reported;
    bool                               m_reportsFull = false;
};

extern CLogMgr* g_pLogMgr;

// For the crash handler: the bytes the current log has not written yet (none without a log).
// Reads memory only, async-signal-safe.
size_t LogTakeUnwritten(const char** data);
// Writes every byte to the descriptor, or stops at a failure; async-signal-safe.
void WriteWholeFd(int fd, const char* data, size_t size);

// Texts are written escaped, so that any message keeps the file well-formed.
std::string XmlEscape(std::string_view text);

// Formats and passes an entry to the log, if there is one. The format is always a literal of
// the code; outside text goes in as an argument.
void LogWrite(LogLevel level, const char* file, int line, const char* function, const char* format,
              ...) __attribute__((format(printf, 5, 6)));

// A file the client asked for and did not find: one warning naming it ("picture DATAS\UI\x.png
// is missing"), the first time only, so that a broken pack shows in the log and a screen that
// asks every frame does not fill it. `path` is the path that was looked for.
void LogMissingFile(const char* file, int line, const char* function, const char* what,
                    std::string_view path);

#define MRV_LOG_MISSING_FILE(what, path) LogMissingFile(__FILE__, __LINE__, __func__, what, path)
#define MRV_LOG_INFO(...) LogWrite(LogLevel::Information, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define MRV_LOG_WARNING(...) LogWrite(LogLevel::Warning, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define MRV_LOG_ERROR(...) LogWrite(LogLevel::Error, __FILE__, __LINE__, __func__, __VA_ARGS__)
