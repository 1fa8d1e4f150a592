#include "platform/CrashLog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/LogMgr.h"

namespace {

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SIGNAL_COUNT    = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);

// Large enough for the handler's frames even when the fault was a stack overflow.
constexpr size_t ALT_STACK_SIZE = 64 * 1024;

alignas(16) char s_altStack[ALT_STACK_SIZE];
char                  s_recordPath[PATH_MAX] = {};
volatile sig_atomic_t s_logFd                = -1;
CrashStateReader      s_reader               = nullptr;
bool                  s_installed            = false;
struct sigaction      s_previous[SIGNAL_COUNT];
stack_t               s_previousStack{};

// A fixed buffer the handler builds its text in; what does not fit is dropped.
class CSignalText {
public:
    void Add(const char* text) {
        while (*text != '\0' && m_length < sizeof(m_text)) {
            m_text[m_length++] = *text++;
        }
    }
    void AddHex(uint64_t value, int minDigits) {
        m_length += CrashFormatHex(m_text + m_length, sizeof(m_text) - m_length, value, minDigits);
    }
    void AddDecimal(int64_t value) {
        m_length += CrashFormatDecimal(m_text + m_length, sizeof(m_text) - m_length, value);
    }
    void WriteTo(int fd) const { WriteWholeFd(fd, m_text, m_length); }

private:
    char   m_text[1024];
    size_t m_length = 0;
};

uint64_t FaultAddress(const siginfo_t* info, const void* context) {
#if defined(__x86_64__)
    if (context != nullptr) {
        return static_cast<uint64_t>(
            static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    }
#elif defined(__aarch64__)
    if (context != nullptr) {
        return static_cast<const ucontext_t*>(context)->uc_mcontext.pc;
    }
#else
    (void)context;
#endif
    return reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr);
}

void CrashHandler(int signo, siginfo_t* info, void* context) {
    const int      savedErrno = errno;
    const uint64_t address    = FaultAddress(info, context);

    CSignalText lines;
    lines.Add("<ExceptionCode>");
    lines.AddHex(static_cast<uint64_t>(signo), 8);
    lines.Add("</ExceptionCode>\n<ExceptionAddr>");
    lines.AddHex(address, 8);
    lines.Add("</ExceptionAddr>\n");
    const int logFd = s_logFd;
    if (logFd >= 0) {
        // The entries the log still holds come first: they tell what led to the crash.
        const char*  unwritten = nullptr;
        const size_t size      = LogTakeUnwritten(&unwritten);
        WriteWholeFd(logFd, unwritten, size);
        lines.WriteTo(logFd);
    }

    const CrashStateIds ids = s_reader != nullptr ? s_reader() : CrashStateIds{};
    if (s_recordPath[0] != '\0') {
        const int fd = open(s_recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            CSignalText record;
            record.Add("<CrashReport>\n<Signal>");
            record.AddDecimal(signo);
            record.Add("</Signal>\n<SignalCode>");
            record.AddDecimal(info != nullptr ? info->si_code : 0);
            record.Add("</SignalCode>\n<ExceptionCode>");
            record.AddHex(static_cast<uint64_t>(signo), 8);
            record.Add("</ExceptionCode>\n<ExceptionAddr>");
            record.AddHex(address, 8);
            record.Add("</ExceptionAddr>\n<DataAddr>");
            record.AddHex(reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr),
                          8);
            record.Add("</DataAddr>\n<Product>");
            record.AddDecimal(CRASH_REPORT_PRODUCT);
            record.Add("</Product>\n<Build>");
            record.AddDecimal(CRASH_REPORT_BUILD);
            record.Add("</Build>\n<State>");
            record.AddDecimal(ids.current);
            record.Add("</State>\n<PreviousState>");
            record.AddDecimal(ids.previous);
            record.Add("</PreviousState>\n<Step>");
            record.AddDecimal(ids.step);
            record.Add("</Step>\n</CrashReport>\n");
            record.WriteTo(fd);
            close(fd);

            CSignalText notice;
            notice.Add("marivo: crashed on signal ");
            notice.AddDecimal(signo);
            notice.Add("; the crash record is ");
            notice.Add(s_recordPath);
            notice.Add("\n");
            notice.WriteTo(STDERR_FILENO);
        }
    }

    // The default action follows once the handler returns: the signal is blocked until then.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signo, &fallback, nullptr);
    raise(signo);
    errno = savedErrno;
}

}  // namespace

size_t CrashFormatHex(char* out, size_t size, uint64_t value, int minDigits) {
    char digits[16];
    int  count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 16);
    while (count < minDigits && count < 16) {
        digits[count++] = '0';
    }
    size_t written = 0;
    while (count > 0 && written < size) {
        out[written++] = digits[--count];
    }
    return written;
}

size_t CrashFormatDecimal(char* out, size_t size, int64_t value) {
    char     digits[20];
    int      count = 0;
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t written = 0;
    if (value < 0 && written < size) {
        out[written++] = '-';
    }
    while (count > 0 && written < size) {
        out[written++] = digits[--count];
    }
    return written;
}

bool CrashLogInstall(const std::filesystem::path& recordFolder, CrashStateReader reader) {
    if (s_installed) {
        CrashLogUninstall();
    }
    const time_t now = time(nullptr);
    tm           local{};
    localtime_r(&now, &local);
    char name[96];
    std::snprintf(name, sizeof(name), "crash_%04d%02d%02d_%02d%02d%02d_%d.xml",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(getpid()));
    const std::string path = (recordFolder / name).string();
    if (path.size() >= sizeof(s_recordPath)) {
        MRV_LOG_ERROR("crash record path too long: %s", path.c_str());
        return false;
    }
    std::memcpy(s_recordPath, path.c_str(), path.size() + 1);
    s_reader = reader;

    stack_t stack{};
    stack.ss_sp    = s_altStack;
    stack.ss_size  = sizeof(s_altStack);
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &s_previousStack) != 0) {
        MRV_LOG_ERROR("no alternate signal stack: %s", std::strerror(errno));
    }
    struct sigaction action {};
    action.sa_sigaction = CrashHandler;
    action.sa_flags     = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        sigaction(FATAL_SIGNALS[i], &action, &s_previous[i]);
    }
    s_installed = true;
    return true;
}

void CrashLogUninstall() {
    if (!s_installed) {
        return;
    }
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        sigaction(FATAL_SIGNALS[i], &s_previous[i], nullptr);
    }
    // Another stack set up meanwhile (a sanitizer's) is left alone.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == s_altStack) {
        if ((s_previousStack.ss_flags & SS_DISABLE) != 0 || s_previousStack.ss_sp == nullptr) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        } else {
            sigaltstack(&s_previousStack, nullptr);
        }
    }
    CrashLogDetachLog();
    s_reader        = nullptr;
    s_recordPath[0] = '\0';
    s_installed     = false;
}

bool CrashLogAttachLog(const std::filesystem::path& logPath) {
    CrashLogDetachLog();
    const int fd = open(logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        MRV_LOG_ERROR("the crash handler cannot open %s: %s", logPath.string().c_str(),
                      std::strerror(errno));
        return false;
    }
    s_logFd = fd;
    return true;
}

void CrashLogDetachLog() {
    const int fd = s_logFd;
    s_logFd      = -1;
    if (fd >= 0) {
        close(fd);
    }
}

std::filesystem::path CrashLogRecordPath() {
    return std::filesystem::path(s_recordPath);
}
