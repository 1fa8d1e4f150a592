#include "GamePath.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Gbk.h"

namespace {

std::mutex  s_rootLock;
std::string s_rootNative;     // without a trailing '/'; empty when unset
std::string s_rootGame;       // the same in GBK with '/' separators, as game paths spell it
std::string s_rootGameUpper;  // the same upper-cased, for paths that spell it in another case

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (GbkIsLeadByte(c)) {
            return false;
        }
    }
    return true;
}

char FoldAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// GBK text: a trail byte may be 0x5C and is no separator.
std::string GbkSlashes(std::string_view gamePath) {
    std::string out(gamePath);
    for (size_t at = 0; at < out.size(); at = GbkNextPos(out, at)) {
        if (out[at] == '\\') {
            out[at] = '/';
        }
    }
    return out;
}

std::string ToNative(std::string_view gbk) {
    std::string native = IsAscii(gbk) ? std::string(gbk) : GbkToUtf8(gbk);
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
}

std::vector<std::string> SplitNames(std::string_view path) {
    std::vector<std::string> names;
    size_t                   begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > begin) {
            names.emplace_back(path.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return names;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) {
        return name;
    }
    return base.back() == '/' ? base + name : base + "/" + name;
}

// A folder's names by their folded spelling, each the smallest of the names that fold to it.
struct FolderNames {
    dev_t                                        device = 0;
    ino_t                                        inode  = 0;
    timespec                                     mtime{};
    timespec                                     ctime{};
    std::unordered_map<std::string, std::string> byFolded;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Names in UTF-8: bytes of multibyte characters are never ASCII letters.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = FoldAsciiChar(c);
    }
    return folded;
}

// Every file a screen loads from its pack is first looked for loose on disk, and a missing
// name lists its folder: thousands of listings of the same few folders. A listing is kept while
// the folder's change times stay as they were. The file system stamps those times from a coarse
// clock, so a change in the same tick as the listing could leave them as they were: a folder
// changed less than a tick before its listing is listed again next time. Times in whole seconds
// (FAT, some network shares) count as ticks of two seconds.
constexpr size_t  FOLDER_CACHE_LIMIT = 1024;
constexpr int64_t FINE_TICK_NS       = 100'000'000;
constexpr int64_t COARSE_TICK_NS     = 2'000'000'000;

int64_t Nanoseconds(const timespec& t) {
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Whether a listing made now can be kept: the folder's last change lies a tick behind.
bool SettledForListing(const struct stat& info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool    wholeSeconds = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    const int64_t changed      = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
    return Nanoseconds(now) - changed >= (wholeSeconds ? COARSE_TICK_NS : FINE_TICK_NS);
}

std::mutex                                   s_folderLock;
std::unordered_map<std::string, FolderNames> s_folders;

// The entry of `folder` whose name equals `name` without regard to case; the smallest such
// name when several match, so the choice never depends on the order of the folder.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name) {
    const std::string where = folder.empty() ? "." : folder;
    struct stat       info {};
    if (stat(where.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    const bool        settled = SettledForListing(info);
    const std::string key     = Folded(name);
    {
        const std::lock_guard guard(s_folderLock);
        const auto            it = s_folders.find(where);
        if (it != s_folders.end() && it->second.device == info.st_dev &&
            it->second.inode == info.st_ino && SameTime(it->second.mtime, info.st_mtim) &&
            SameTime(it->second.ctime, info.st_ctim)) {
            const auto found = it->second.byFolded.find(key);
            return found != it->second.byFolded.end() ? std::optional(found->second) : std::nullopt;
        }
    }
    FolderNames     names{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, {}};
    std::error_code ec;
    for (std::filesystem::directory_iterator it(where, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string  candidate = it->path().filename().string();
        std::string& smallest  = names.byFolded[Folded(candidate)];
        if (smallest.empty() || candidate < smallest) {
            smallest = std::move(candidate);
        }
    }
    const auto                 found = names.byFolded.find(key);
    std::optional<std::string> match;
    if (found != names.byFolded.end()) {
        match = found->second;
    }
    if (!ec && settled) {
        const std::lock_guard guard(s_folderLock);
        if (s_folders.size() >= FOLDER_CACHE_LIMIT) {
            s_folders.clear();
        }
        s_folders.insert_or_assign(where, std::move(names));
    }
    return match;
}

enum class Missing { Fail, KeepAsWritten };

std::optional<std::filesystem::path> Resolve(std::string_view gamePath, Missing missing) {
    const std::string game = GbkSlashes(gamePath);
    if (game.empty()) {
        return std::nullopt;
    }
    std::string base;
    std::string rest;
    {
        const std::lock_guard guard(s_rootLock);
        const size_t          n = s_rootGame.size();
        // Most paths are made from the root as it was set: only others are upper-cased.
        if (n > 0 && game.size() >= n && (game.size() == n || game[n] == '/') &&
            (game.compare(0, n, s_rootGame) == 0 ||
             GbkToUpper(game.substr(0, n)) == s_rootGameUpper)) {
            base = s_rootNative;
            rest = ToNative(std::string_view(game).substr(n));
        } else if (game[0] == '/') {
            base.assign(1, '/');
            rest = ToNative(game);
        } else {
            rest = ToNative(game);
        }
    }
    const std::string whole = Join(base, rest.size() > 0 && rest[0] == '/' ? rest.substr(1) : rest);
    if (Exists(whole)) {
        return std::filesystem::path(whole);
    }

    const std::vector<std::string> names = SplitNames(rest);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        std::string        next = Join(base, name);
        if (name != "." && name != ".." && !Exists(next)) {
            const std::optional<std::string> match = MatchInFolder(base, name);
            if (match) {
                next = Join(base, *match);
            } else if (missing == Missing::Fail) {
                return std::nullopt;
            } else {
                for (size_t j = i + 1; j < names.size(); ++j) {
                    next = Join(next, names[j]);
                }
                return std::filesystem::path(next);
            }
        }
        base = std::move(next);
    }
    return std::filesystem::path(base);
}

}  // namespace

void SetGameRoot(const std::filesystem::path& root) {
    std::string native = root.string();
    while (!native.empty() && native.back() == '/') {
        native.pop_back();
    }
    std::string           game = Utf8ToGbk(native).value_or(native);
    const std::lock_guard guard(s_rootLock);
    s_rootNative    = std::move(native);
    s_rootGameUpper = GbkToUpper(game);
    s_rootGame      = std::move(game);
}

std::filesystem::path GetGameRoot() {
    const std::lock_guard guard(s_rootLock);
    return s_rootNative;
}

std::filesystem::path GamePathToNative(std::string_view gamePath) {
    return ToNative(gamePath);
}

std::optional<std::filesystem::path> FindGamePath(std::string_view gamePath) {
    return Resolve(gamePath, Missing::Fail);
}

std::filesystem::path GamePathForCreate(std::string_view gamePath) {
    return Resolve(gamePath, Missing::KeepAsWritten).value_or(std::filesystem::path());
}
