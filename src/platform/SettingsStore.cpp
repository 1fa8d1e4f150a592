#include "platform/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

constexpr const char* SETTINGS_FILE_NAME = "settings.ini";

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

}  // namespace

CSettingsStore::CSettingsStore(std::filesystem::path path) : m_path(std::move(path)) {}

std::filesystem::path CSettingsStore::DefaultPath() {
    return UserDirPath(UserDir::Config) / SETTINGS_FILE_NAME;
}

bool CSettingsStore::IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > MAX_KEY_SIZE) {
        return false;
    }
    for (const char c : key) {
        if (!IsKeyChar(c)) {
            return false;
        }
    }
    return true;
}

bool CSettingsStore::IsValidValue(std::string_view value) {
    return value.size() <= MAX_VALUE_SIZE && value.find_first_of("\r\n") == std::string_view::npos;
}

std::filesystem::path CSettingsStore::GetBadPath() const {
    std::filesystem::path bad = m_path;
    bad += ".bad";
    return bad;
}

void CSettingsStore::SetAside(std::string reason) {
    std::error_code ec;
    std::filesystem::rename(m_path, GetBadPath(), ec);
    if (ec) {
        reason += "; it could not be moved aside: " + ec.message();
    }
    MRV_LOG_ERROR("settings file %s %s", m_path.string().c_str(), reason.c_str());
    m_setAside = std::move(reason);
}

bool CSettingsStore::Load() {
    m_entries.clear();
    m_setAside.clear();
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) {
        return true;
    }
    const auto size = std::filesystem::file_size(m_path, ec);
    if (ec) {
        MRV_LOG_ERROR("cannot read the settings file %s: %s", m_path.string().c_str(),
                      ec.message().c_str());
        return false;
    }
    char text[128];
    if (size > MAX_FILE_SIZE) {
        std::snprintf(text, sizeof(text), "has %ju bytes, more than the %zu a settings file holds",
                      static_cast<uintmax_t>(size), MAX_FILE_SIZE);
        SetAside(text);
        return false;
    }
    if (size == 0) {
        SetAside("is empty");
        return true;
    }
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        MRV_LOG_ERROR("cannot read the settings file %s", m_path.string().c_str());
        return false;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    in.close();
    const size_t skipped = Parse(bytes);
    if (skipped != 0) {
        std::snprintf(text, sizeof(text), "is damaged: %zu of its lines cannot be read", skipped);
        SetAside(text);
    }
    return true;
}

size_t CSettingsStore::Parse(std::string_view text) {
    m_entries.clear();
    size_t skipped = 0;
    if (text.size() > MAX_FILE_SIZE) {
        text = text.substr(0, MAX_FILE_SIZE);
    }
    while (!text.empty()) {
        const size_t     end  = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            ++skipped;
            continue;
        }
        const std::string_view key   = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (!IsValidKey(key) || !IsValidValue(value)) {
            ++skipped;
            continue;
        }
        m_entries[std::string(key)] = std::string(value);
    }
    return skipped;
}

std::string CSettingsStore::Serialize() const {
    std::string text;
    for (const auto& [key, value] : m_entries) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

bool CSettingsStore::Save() const {
    std::string error;
    if (!WriteFileAtomic(m_path, Serialize(), &error)) {
        MRV_LOG_ERROR("cannot save the settings file: %s", error.c_str());
        // The log may lie on the same full disk.
        std::fprintf(stderr,
                     "marivo: the settings are not saved (the file keeps the earlier "
                     "ones): %s\n",
                     error.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> CSettingsStore::Get(std::string_view key) const {
    const auto found = m_entries.find(std::string(key));
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string CSettingsStore::GetOr(std::string_view key, std::string_view fallback) const {
    const std::optional<std::string> value = Get(key);
    return value ? *value : std::string(fallback);
}

bool CSettingsStore::Set(std::string_view key, std::string_view value) {
    if (!IsValidKey(key) || !IsValidValue(value)) {
        return false;
    }
    m_entries[std::string(key)] = std::string(value);
    return true;
}
