#pragma once

// The runtime log: an XML file ("DefaultLog.xml" in the state folder) with a header that
// describes the run and the machine, then one LogEvent element per entry that passes the
// threshold. Safe to write from any thread; every entry is flushed at once so that a crash
// loses nothing already written.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel : int32_t { Information = 0, Warning = 1, Error = 2 };

// Thresholds: 0 writes errors only, 1 adds warnings, 2 writes everything.
constexpr int32_t LOG_THRESHOLD_ERRORS   = 0;
constexpr int32_t LOG_THRESHOLD_WARNINGS = 1;
constexpr int32_t LOG_THRESHOLD_ALL      = 2;

class ILog {
public:
    ILog(std::string fileName, int32_t threshold)
        : m_fileName(std::move(fileName)), m_threshold(threshold) {}
    virtual ~ILog() = default;

    virtual void WriteEvent(LogLevel level, const char* file, int line, const char* function,
                            std::string_view message) = 0;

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
    CLogXml(const std::string& fileName, int32_t threshold);
    ~CLogXml() override;

    void WriteEvent(LogLevel level, const char* file, int line, const char* function,
                    std::string_view message) override;

    bool IsOpen() const { return m_file != nullptr; }

private:
    void WriteHeader();

    FILE* m_file = nullptr;
};

class CLogMgr {
public:
    explicit CLogMgr(const std::filesystem::path& path      = DefaultPath(),
                     int32_t                      threshold = LOG_THRESHOLD_ERRORS);
    ~CLogMgr();
    CLogMgr(const CLogMgr&)            = delete;
    CLogMgr& operator=(const CLogMgr&) = delete;

    void Write(LogLevel level, const char* file, int line, const char* function,
               std::string_view message);

    // True the first time a key comes to this log, false after: for a report that a caller
    // may repeat every frame, such as a missing file.
    bool IsFirstReport(std::string_view key);

    const std::filesystem::path& GetPath() const { return m_path; }
    static std::filesystem::path DefaultPath();  // DefaultLog.xml in the state folder
    // The log of a client started while another runs: "DefaultLog.<pid>.xml" beside it.
    static std::filesystem::path SecondClientPath(uint32_t pid);

private:
    std::mutex                         m_lock;
    std::filesystem::path              m_path;
    std::vector<std::unique_ptr<ILog>> m_writers;
    ILog*                              m_current = nullptr;
    std::set<std::string, std::less<>> m_reported;
};

extern CLogMgr* g_pLogMgr;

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
