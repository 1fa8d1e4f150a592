#include "GamePath.h"

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "Gbk.h"

namespace {

std::mutex  s_rootLock;
std::string s_rootNative;  // without a trailing '/'; empty when unset
std::string s_rootGame;    // the same in GBK with '/' separators, as game paths spell it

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

// Names in UTF-8: bytes of multibyte characters are never ASCII letters.
bool EqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiChar(a[i]) != FoldAsciiChar(b[i])) {
            return false;
        }
    }
    return true;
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

// The entry of `folder` whose name equals `name` without regard to case; the smallest such
// name when several match, so the choice never depends on the order of the folder.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name) {
    std::error_code                     ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    std::optional<std::string>          best;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (EqualFolded(candidate, name) && (!best || candidate < *best)) {
            best = std::move(candidate);
        }
    }
    return best;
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
        if (n > 0 && game.size() >= n && GbkToUpper(game.substr(0, n)) == GbkToUpper(s_rootGame) &&
            (game.size() == n || game[n] == '/')) {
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
    s_rootNative = std::move(native);
    s_rootGame   = std::move(game);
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
