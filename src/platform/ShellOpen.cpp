#include "platform/ShellOpen.h"

#include <spawn.h>

#include <cctype>
#include <cstring>

extern char** environ;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
    const bool http  = StartsWithNoCase(address, "http://") && address.size() > 7;
    const bool https = StartsWithNoCase(address, "https://") && address.size() > 8;
    if (!http && !https) {
        return false;
    }
    for (const char c : address) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string WebAddressHost(std::string_view address) {
    if (!IsWebAddress(address)) {
        return {};
    }
    const size_t start = address.find("://") + 3;
    size_t       end   = address.find_first_of("/?#", start);
    if (end == std::string_view::npos) {
        end = address.size();
    }
    std::string_view authority = address.substr(start, end - start);
    const size_t     colon     = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        for (const char c : port) {
            if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
                return {};
            }
        }
        authority = authority.substr(0, colon);
    }
    std::string host;
    for (const char c : authority) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) == 0 && c != '.' && c != '-') {
            return {};  // '@', '\\', '%' and the like: a host other than it seems
        }
        host += static_cast<char>(std::tolower(u));
    }
    return host;
}

bool ShellOpenProgram(const char* program, const std::string& argument) {
    std::string  name  = program;
    std::string  value = argument;
    char* const  argv[] = {name.data(), value.data(), nullptr};
    pid_t        child  = 0;
    // Every descriptor of ours is opened close-on-exec; the libraries' (sound, window, GL) may
    // not be, so the child closes all but its standard three before the opener runs.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    bool started = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // The opener outlives the client; the desktop takes it over when the client ends.
    started = started && posix_spawnp(&child, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}
