#include "Entry.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "ConfigSinks.h"
#include "MrvGameMgr.h"
#include "StateMgr.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/QuitSignals.h"
#include "platform/SettingsStore.h"
#include "platform/ShaderCache.h"
#include "platform/UserDirs.h"
#include "state/IState.h"

namespace {

constexpr size_t      MIN_TOKENS           = 3;
constexpr size_t      PORT_TOKEN           = 1;
constexpr size_t      FIRST_SWITCH_TOKEN   = 4;
constexpr int32_t     CHART_TEST_STATE     = 31;
constexpr const char* ADVERTISING_SWITCH   = "-BBX";
constexpr const char* START_STATE_SWITCH   = "-state=";
constexpr const char* REPLAY_SWITCH        = "-replay=";
constexpr const char* INSTANCE_LOCK_NAME   = "MRVOnline.lock";
constexpr const char* GAME_FOLDER_VARIABLE = "MARIVO_GAME_DIR";
constexpr const char* EXIT_PAGE_OPENER     = "xdg-open";

// The single-instance lock: a second client is not refused; only whether this one releases
// the lock at the end depends on it. The holder removes the file as it lets go.
class CInstanceLock {
public:
    CInstanceLock() : m_path(UserDirPath(UserDir::State) / INSTANCE_LOCK_NAME) {
        m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            m_existed = true;
        }
    }
    ~CInstanceLock() {
        if (m_fd < 0) {
            return;
        }
        if (!m_existed) {
            // Unlinked while still held, so no other client can take a file about to vanish.
            unlink(m_path.c_str());
            flock(m_fd, LOCK_UN);
        }
        close(m_fd);
    }
    // Another client holds the lock: this one is the second of two running.
    bool HeldByAnother() const { return m_existed; }
    CInstanceLock(const CInstanceLock&)            = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

private:
    std::filesystem::path m_path;
    int                   m_fd      = -1;
    bool                  m_existed = false;
};

std::filesystem::path ProgramFolder() {
    std::error_code             ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::filesystem::current_path(ec);
    }
    return program.parent_path();
}

// Writes what the game kept in the registry: the installation folder (with its trailing
// separator) and the video player's display status. Failures are ignored.
void WriteProcessSettings(const std::filesystem::path& folder) {
    CSettingsStore store;
    store.Load();
    if (!store.GetSetAside().empty()) {
        // The runtime log does not exist yet and the player would never look there.
        std::fprintf(stderr, "marivo: the settings file %s %s; it is kept as %s\n",
                     store.GetPath().c_str(), store.GetSetAside().c_str(),
                     store.GetBadPath().c_str());
    }
    std::string path = folder.string();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    store.Set(CSettingsStore::KEY_INSTALL_PATH, path);
    store.Set(CSettingsStore::KEY_DISPLAY_STATUS, "0");
    // Present, if empty, so that a player finds the settings.
    for (const char* const key : {CSettingsStore::KEY_EXIT_PAGE, CSettingsStore::KEY_WEB_HOSTS}) {
        if (!store.Get(key)) {
            store.Set(key, "");
        }
    }
    if (!store.Get(CSongListMgr::KEY_SETTING)) {
        store.Set(CSongListMgr::KEY_SETTING, CSongListMgr::DEFAULT_KEY_HEX);
    }
    store.Save();
}

// The machine-information library and the advertising engine do not exist on this platform;
// their loads find nothing, which the game takes as it takes a missing library.
bool LoadMachineInfoLibrary() {
    return false;
}
bool LoadAdvertisingEngine() {
    return false;
}

bool HasDisplay() {
    const char* const driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        return false;
    }
    const char* const x11     = std::getenv("DISPLAY");
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Where the data was looked for: most failures of a first run are a wrong folder.
void ReportGameFolder(const std::filesystem::path& folder) {
    const char* const variable = std::getenv(GAME_FOLDER_VARIABLE);
    if (variable != nullptr && *variable != '\0') {
        std::fprintf(stderr, "marivo: the game folder is %s, from %s\n", folder.c_str(),
                     GAME_FOLDER_VARIABLE);
    } else {
        std::fprintf(stderr,
                     "marivo: the game folder is %s, the program's folder (%s chooses another)\n",
                     folder.c_str(), GAME_FOLDER_VARIABLE);
    }
}

void ReportError(const std::string& text, const std::filesystem::path& folder) {
    const std::string utf8 = GbkToUtf8(text);
    std::fprintf(stderr, "marivo: %s\n", utf8.c_str());
    ReportGameFolder(folder);
    if (HasDisplay()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "MARIVO", utf8.c_str(), nullptr);
    }
}

}  // namespace

std::filesystem::path GameFolder() {
    const char* const folder = std::getenv(GAME_FOLDER_VARIABLE);
    if (folder != nullptr && *folder != '\0') {
        std::error_code ec;
        const auto      absolute = std::filesystem::absolute(folder, ec);
        return ec ? std::filesystem::path(folder) : absolute;
    }
    return ProgramFolder();
}

std::vector<std::string> SplitCommandTokens(const std::vector<std::string>& arguments) {
    std::vector<std::string> tokens;
    for (const std::string& argument : arguments) {
        size_t at = 0;
        while (at < argument.size()) {
            const size_t start = argument.find_first_not_of(' ', at);
            if (start == std::string::npos) {
                break;
            }
            const size_t end = argument.find(' ', start);
            tokens.push_back(argument.substr(start, end == std::string::npos ? end : end - start));
            at = end == std::string::npos ? argument.size() : end;
        }
    }
    return tokens;
}

std::optional<std::string> CheckCommandTokens(const std::vector<std::string>& tokens) {
    for (const std::string& token : tokens) {
        if (token == "--help" || token == "-h") {
            return std::string();
        }
    }
    if (tokens.size() < MIN_TOKENS) {
        return "expected at least 3 arguments, found " + std::to_string(tokens.size());
    }
    const std::string& port  = tokens[PORT_TOKEN];
    unsigned long      value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || value > 65535) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value < 1 || value > 65535) {
        return "the port must be a number in 1..65535, found \"" + port + "\"";
    }
    return std::nullopt;
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& tokens, CGameConfig& config) {
    CommandLineResult result;
    for (const std::string& token : tokens) {
        const size_t index = result.tokenCount++;
        if (index < FIRST_SWITCH_TOKEN) {
            config.ApplyCommandToken(index, token);
            continue;
        }
        if (token == ADVERTISING_SWITCH) {
            result.advertisingAsked = true;
            break;
        }
        if (config.m_startState == CHART_TEST_STATE && config.m_startChart.empty() &&
            !token.starts_with("-")) {
            config.m_startChart = token;  // the chart test opens this chart
            continue;
        }
        if (token.starts_with(REPLAY_SWITCH)) {
            // The house television's choice: played once the hall is reached.
            config.m_replayName = token.substr(std::strlen(REPLAY_SWITCH));
            continue;
        }
        if (token.starts_with(START_STATE_SWITCH)) {
            const std::string_view number = std::string_view(token).substr(std::strlen(START_STATE_SWITCH));
            int32_t                id     = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id);
            if (error == std::errc() && end == number.data() + number.size() &&
                IsDeveloperState(id)) {
                config.m_startState = id;
            } else {
                std::fprintf(stderr, "marivo: %s: not a developer state (29 to 32); ignored\n",
                             token.c_str());
            }
        }
    }
    return result;
}

CrashStateIds ReadCrashStateIds() {
    CrashStateIds    ids;
    const CStateMgr* mgr = g_pStateMgr;
    if (mgr != nullptr) {
        ids.current            = mgr->GetCurrentId();
        ids.previous           = mgr->GetPreviousId();
        const IState* const st = mgr->GetState();
        ids.step               = st != nullptr ? static_cast<int32_t>(st->GetStep())
                                               : static_cast<int32_t>(StateStep::Left);
    }
    return ids;
}

void OpenExitPage() {
    CSettingsStore store;
    store.Load();
    OpenExitPageAt(store.GetOr(CSettingsStore::KEY_EXIT_PAGE, ""), EXIT_PAGE_OPENER);
}

int RunEntry(const std::vector<std::string>& arguments, const EntryOptions& options) {
    const std::vector<std::string>   tokens = SplitCommandTokens(arguments);
    const std::optional<std::string> wrong  = CheckCommandTokens(tokens);
    if (wrong) {
        if (wrong->empty()) {
            std::fprintf(stderr, "%s\n", ENTRY_USAGE);
        } else {
            std::fprintf(stderr, "%s  (%s)\n", ENTRY_USAGE, wrong->c_str());
        }
        return ENTRY_EXIT_USAGE;
    }

    // Before any thread reads the environment and before GL starts.
    std::string cacheProblem;
    if (SetUpShaderCache(UserDirPath(UserDir::Cache), &cacheProblem) == ShaderCacheChoice::Off) {
        std::fprintf(stderr,
                     "marivo: the driver's shader cache is off, so each start compiles "
                     "the shaders afresh: %s\n",
                     cacheProblem.c_str());
    }

    std::error_code             ec;
    const std::filesystem::path startDir = std::filesystem::current_path(ec);

    // The game reads its data relative to the installation folder; elsewhere it would look for
    // its pack in whatever folder it was started from.
    const std::filesystem::path folder = GameFolder();
    std::filesystem::current_path(folder, ec);
    if (ec) {
        // In GBK, as an engine failure's text is.
        const std::string text = "Can't enter the game folder " +
                                 Utf8ToGbk(folder.string()).value_or(folder.string()) + ": " +
                                 ec.message();
        if (options.reportError) {
            options.reportError(text);
        } else {
            ReportError(text, folder);
        }
        return ENTRY_EXIT_FAILURE;
    }
    WriteProcessSettings(folder);

    static const bool s_exitPageRegistered = std::atexit(OpenExitPage) == 0;
    (void)s_exitPageRegistered;

    int status = ENTRY_EXIT_CLEAN;
    {
        const CInstanceLock instanceLock;
        CrashLogInstall(UserDirPath(UserDir::State), ReadCrashStateIds);
        const CQuitSignals quitSignals;  // a signal ends the run as the quit does
        LoadMachineInfoLibrary();

        CGameConfig config;
        ConnectConfigSinks(config);
        const CommandLineResult commandLine = ParseCommandLine(tokens, config);
        if (commandLine.advertisingAsked && !LoadAdvertisingEngine()) {
            std::fprintf(stderr, "marivo: %s: no advertising engine on this platform; ignored\n",
                         ADVERTISING_SWITCH);
        }

        // A second client keeps a log of its own: sharing one, either would cut the other's
        // short at its start and take it away at its clean end, failure and all.
        SysRootOptions rootOptions = options.root;
        rootOptions.logPath        = instanceLock.HeldByAnother()
                                         ? CLogMgr::SecondClientPath(static_cast<uint32_t>(getpid()))
                                         : CLogMgr::DefaultPath();
        std::string errorText;
        {
            CSysRoot    root(rootOptions);
            CMrvGameMgr gameMgr;
            try {
                root.Run();
            } catch (const CMrvException& e) {
                errorText = e.what();
            } catch (const std::exception& e) {
                // Not one the game raises, but a failure all the same: the log keeps it.
                errorText = e.what();
            }
            if (errorText.empty()) {
                std::filesystem::remove(rootOptions.logPath, ec);
            } else {
                status = ENTRY_EXIT_FAILURE;
                // The box waits for the player: the session's end or a kill must still end it.
                const CQuitSignals::EndAtOnce endAtOnce(status);
                if (options.reportError) {
                    options.reportError(errorText);
                } else {
                    ReportError(errorText, folder);
                }
            }
        }  // the game manager goes first, then the root
        SDL_Quit();
    }

    std::filesystem::current_path(startDir, ec);
    return status;
}

int MarivoMain(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return RunEntry(arguments);
}
