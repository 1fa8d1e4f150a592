#include "platform/CrashLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "platform/LogMgr.h"

namespace {

CrashStateIds SomeState() {
    return {14, 3, 2};
}

enum class Fault { RaiseSegv, WriteProtectedPage, Abort, RaiseFpe };

// Runs a child that installs the handler, attaches `log` and dies by `fault`, its stderr going
// to stderr.txt in `folder`; returns the signal that ended it (0 when it exited).
// With `entry`, the child first opens the runtime log there and writes it as a warning.
int CrashChild(Fault fault, const std::filesystem::path& folder, const std::filesystem::path& log,
               const char* entry = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        if (entry != nullptr) {
            // Never destroyed: the crash ends the child with the entry still in the log's buffer.
            auto* const runtimeLog = new CLogMgr(log, LOG_THRESHOLD_WARNINGS);
            runtimeLog->Write(LogLevel::Warning, "f.cpp", 1, "f", entry);
        }
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int errors =
            open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, STDERR_FILENO) < 0) {
            _exit(4);
        }
        if (!CrashLogInstall(folder, SomeState) || !CrashLogAttachLog(log)) {
            _exit(2);
        }
        switch (fault) {
            case Fault::RaiseSegv:
                raise(SIGSEGV);
                break;
            case Fault::WriteProtectedPage: {
                void* const page =
                    mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                *static_cast<volatile int*>(page) = 1;
                break;
            }
            case Fault::Abort:
                abort();
            case Fault::RaiseFpe:
                raise(SIGFPE);
                break;
        }
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST(CrashLog, AFatalSignalLeavesItsLinesAndARecordAndStillEndsTheProcess) {
    const struct {
        Fault       fault;
        int         signal;
        const char* code;
    } cases[] = {
        {Fault::RaiseSegv, SIGSEGV, "<ExceptionCode>0000000b</ExceptionCode>"},
        {Fault::WriteProtectedPage, SIGSEGV, "<ExceptionCode>0000000b</ExceptionCode>"},
        {Fault::Abort, SIGABRT, "<ExceptionCode>00000006</ExceptionCode>"},
        {Fault::RaiseFpe, SIGFPE, "<ExceptionCode>00000008</ExceptionCode>"},
    };
    for (const auto& c : cases) {
        const CTempDir dir;
        const auto     log = dir / "DefaultLog.xml";
        WriteWholeFile(log, "<RuntimeLog>\n");
        EXPECT_EQ(CrashChild(c.fault, dir.Path(), log), c.signal);

        const std::string text = ReadWholeFile(log);
        EXPECT_EQ(text.rfind("<RuntimeLog>\n", 0), 0u) << "appended, not rewritten";
        EXPECT_NE(text.find(c.code), std::string::npos) << text;
        EXPECT_NE(text.find("<ExceptionAddr>"), std::string::npos) << text;

        std::string record;
        std::string recordPath;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().filename().string().rfind("crash_", 0) == 0) {
                record     = ReadWholeFile(entry.path());
                recordPath = entry.path().string();
            }
        }
        ASSERT_FALSE(record.empty()) << "no crash record";
        const std::string said = ReadWholeFile(dir / "stderr.txt");
        EXPECT_NE(said.find("crashed on signal " + std::to_string(c.signal) +
                            "; the crash record is " + recordPath + "\n"),
                  std::string::npos)
            << said;
        EXPECT_NE(record.find(c.code), std::string::npos) << record;
        for (const char* part : {"<State>14</State>", "<PreviousState>3</PreviousState>",
                                 "<Step>2</Step>", "<Product>10</Product>", "<Build>211</Build>"}) {
            EXPECT_NE(record.find(part), std::string::npos) << record;
        }
    }
}

// The log gathers entries before it writes them: a crash still finds them in the file, before
// the crash's own lines.
TEST(CrashLog, TheEntriesTheLogHeldComeBeforeTheCrashLines) {
    const CTempDir dir;
    const auto     log = dir / "DefaultLog.xml";
    EXPECT_EQ(CrashChild(Fault::RaiseSegv, dir.Path(), log, "the last words"), SIGSEGV);
    const std::string text  = ReadWholeFile(log);
    const size_t      words = text.find("<Message>the last words</Message>");
    ASSERT_NE(words, std::string::npos) << text;
    EXPECT_LT(words, text.find("<ExceptionCode>0000000b</ExceptionCode>")) << text;
}

TEST(CrashLog, NoLogIsCreatedWhereThereWasNone) {
    const CTempDir dir;
    EXPECT_FALSE(CrashLogAttachLog(dir / "DefaultLog.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "DefaultLog.xml"));
}

TEST(CrashLog, FormatsNumbersWithoutTheCLibrary) {
    char text[32];
    const struct {
        uint64_t    value;
        int         digits;
        const char* hex;
    } hexCases[] = {{0, 8, "00000000"},
                    {0xB, 8, "0000000b"},
                    {0x7FFF12345678ull, 8, "7fff12345678"},
                    {~0ull, 8, "ffffffffffffffff"}};
    for (const auto& c : hexCases) {
        EXPECT_EQ(std::string(text, CrashFormatHex(text, sizeof(text), c.value, c.digits)), c.hex);
    }
    const struct {
        int64_t     value;
        const char* decimal;
    } decimalCases[] = {{0, "0"}, {-1, "-1"}, {211, "211"}, {INT64_MIN, "-9223372036854775808"}};
    for (const auto& c : decimalCases) {
        EXPECT_EQ(std::string(text, CrashFormatDecimal(text, sizeof(text), c.value)), c.decimal);
    }
    EXPECT_EQ(CrashFormatHex(text, 3, 0xABCDEF, 8), 3u) << "never past the buffer";
}

}  // namespace
