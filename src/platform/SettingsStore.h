#pragma once

// The process-level settings: a small key=value text file ("settings.ini" in the user's
// settings folder) that keeps what the game kept in the system registry: the installation
// folder, the video player's display status and the address of the page opened at exit.
//
// One entry a line, "key=value"; blank lines and lines starting with '#' are skipped. Keys are
// letters, digits, '_', '.' and '-'; values are any bytes but line ends. The file is read
// whole; lines that break these rules are logged and skipped, never fatal. A file that is
// damaged, empty or too large is moved aside to "<name>.bad" so that the next save does not
// destroy what a player may want back; the reason stays for the caller to tell.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CSettingsStore {
public:
    static constexpr size_t MAX_FILE_SIZE  = 64 * 1024;
    static constexpr size_t MAX_KEY_SIZE   = 64;
    static constexpr size_t MAX_VALUE_SIZE = 4096;

    // Keys the client writes.
    static constexpr const char* KEY_INSTALL_PATH   = "Path";
    static constexpr const char* KEY_DISPLAY_STATUS = "display_status";
    static constexpr const char* KEY_EXIT_PAGE      = "exit_page";

    explicit CSettingsStore(std::filesystem::path path = DefaultPath());

    // False (logged) when the file cannot be read or is too large; a missing file is an empty
    // store and reads as true. A damaged, empty or too large file is moved aside (see
    // GetSetAside); its readable entries are kept.
    bool Load();
    // Through a temporary file and a rename; false (logged) on failure.
    bool Save() const;

    // Parses the bytes of a file, replacing what the store held. Returns the number of lines
    // skipped as malformed.
    size_t      Parse(std::string_view text);
    std::string Serialize() const;

    std::optional<std::string> Get(std::string_view key) const;
    std::string                GetOr(std::string_view key, std::string_view fallback) const;
    // False (nothing stored) for a key or value the file could not hold.
    bool Set(std::string_view key, std::string_view value);

    const std::filesystem::path& GetPath() const { return m_path; }
    // Why the last Load moved the file aside to GetBadPath(); empty when it did not.
    const std::string&                        GetSetAside() const { return m_setAside; }
    std::filesystem::path                     GetBadPath() const;
    const std::map<std::string, std::string>& GetEntries() const { return m_entries; }

    static std::filesystem::path DefaultPath();  // settings.ini in the settings folder
    static bool                  IsValidKey(std::string_view key);
    static bool                  IsValidValue(std::string_view value);

private:
    std::filesystem::path              m_path;
    std::map<std::string, std::string> m_entries;
    std::string                        m_setAside;

    void SetAside(std::string reason);
};
