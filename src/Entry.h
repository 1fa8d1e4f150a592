#pragma once

// The process entry. A command line that cannot start the client gets a one-line usage on
// stderr and nothing else: no settings, no lock. Otherwise it prepares the process (the game
// folder, the process settings, the single-instance lock, the crash handler), reads the
// launcher's command line into the settings record and runs the system root. A run that ends
// by CMrvException keeps the runtime log and reports its text; a clean run deletes the log.
// The exit page, when one is set, opens as the process ends.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SysRoot.h"
#include "platform/CrashLog.h"

class CGameConfig;

struct EntryOptions {
    SysRootOptions root;
    // Where the text of a failed run goes; null: a message box titled "MARIVO" when a display
    // exists, and stderr always.
    std::function<void(const std::string& text)> reportError;
};

// The process's exit status. A crash ends by its signal instead.
constexpr int ENTRY_EXIT_CLEAN   = 0;
constexpr int ENTRY_EXIT_FAILURE = 1;  // an engine failure ended the run
constexpr int ENTRY_EXIT_USAGE   = 2;  // the command line cannot start the client

constexpr const char* ENTRY_USAGE = "usage: marivo ADDRESS PORT MOVIE [AREA [-BBX]]";

// `arguments` are the command line after the program name; returns the exit status.
int RunEntry(const std::vector<std::string>& arguments, const EntryOptions& options = {});
int MarivoMain(int argc, char** argv);

// The launcher's tokens: the arguments joined by blanks and split again at every run of
// blanks, as the game's tokenizer split its one command line.
std::vector<std::string> SplitCommandTokens(const std::vector<std::string>& arguments);

// Why the tokens cannot start the client (fewer than three tokens, a port that is not a number
// in 1..65535; empty for a request for help), or nullopt when they can.
std::optional<std::string> CheckCommandTokens(const std::vector<std::string>& tokens);

struct CommandLineResult {
    size_t tokenCount       = 0;  // tokens read, up to the one that ended the parsing
    bool   advertisingAsked = false;
};
// Stores tokens 0 to 3 in the settings record; from the fifth token on, "-state=N" starts the
// client in developer state N (29 to 32) instead of the login state, "-replay=NAME" keeps the
// replay file NAME to be played once the hall is reached, and the first "-BBX" asks for the
// advertising engine and ends the parsing.
CommandLineResult ParseCommandLine(const std::vector<std::string>& tokens, CGameConfig& config);

// The installation folder: $MARIVO_GAME_DIR when set, otherwise the program file's folder.
std::filesystem::path GameFolder();

// The state the crash record carries, read from the state manager without a lock.
CrashStateIds ReadCrashStateIds();

// Opens the exit page of the process settings, if one is set (registered to run at exit).
void OpenExitPage();
