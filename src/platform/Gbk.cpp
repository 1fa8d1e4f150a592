#include "Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// iconv descriptors are not safe to share between threads, and opening one costs more than most
// conversions: each thread keeps one per direction, reset before every use.
class CIconv {
public:
    CIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CIconv() {
        if (Valid()) {
            iconv_close(m_cd);
        }
    }
    CIconv(const CIconv&)            = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial state, whatever a failed conversion left.
    void Reset() {
        if (Valid()) {
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
    }

    // One step: converts what it can; returns false on an invalid or incomplete sequence
    // with inPos at the offending byte.
    bool Convert(std::string_view in, size_t& inPos, std::string& out) {
        char*  src  = const_cast<char*>(in.data() + inPos);
        size_t left = in.size() - inPos;
        char   buf[256];
        while (left > 0) {
            char*        dst  = buf;
            size_t       room = sizeof(buf);
            const size_t rc   = iconv(m_cd, &src, &left, &dst, &room);
            const int    err  = errno;
            out.append(buf, static_cast<size_t>(dst - buf));
            inPos = static_cast<size_t>(src - in.data());
            if (rc == static_cast<size_t>(-1) && err != E2BIG) {
                return false;
            }
        }
        return true;
    }

private:
    iconv_t m_cd;
};

CIconv& ToGbk() {
    thread_local CIconv t_conv("GBK", "UTF-8");
    t_conv.Reset();
    return t_conv;
}

CIconv& FromGbk() {
    thread_local CIconv t_conv("UTF-8", "GBK");
    t_conv.Reset();
    return t_conv;
}

}  // namespace

const std::string& Gbk(std::string_view utf8) {
    static std::mutex                                                    lock;
    static std::unordered_map<std::string, std::unique_ptr<std::string>> cache;

    const std::lock_guard guard(lock);
    auto                  it = cache.find(std::string(utf8));
    if (it == cache.end()) {
        std::optional<std::string> gbk = Utf8ToGbk(utf8);
        if (!gbk) {
            fprintf(stderr, "Gbk: literal has no GBK form: %.*s\n", static_cast<int>(utf8.size()),
                    utf8.data());
            abort();
        }
        it = cache.emplace(std::string(utf8), std::make_unique<std::string>(std::move(*gbk))).first;
    }
    return *it->second;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    CIconv& conv = ToGbk();
    if (!conv.Valid()) {
        return std::nullopt;
    }
    std::string out;
    size_t      pos = 0;
    if (!conv.Convert(utf8, pos, out)) {
        return std::nullopt;
    }
    return out;
}

std::string GbkToUtf8(std::string_view gbk) {
    CIconv&     conv = FromGbk();
    std::string out;
    size_t      pos = 0;
    while (pos < gbk.size()) {
        if (conv.Valid() && conv.Convert(gbk, pos, out)) {
            break;
        }
        // Skip the bad character as a whole, so that its trail byte is not read as ASCII.
        out += "\xEF\xBF\xBD";
        pos = GbkNextPos(gbk, pos);
    }
    return out;
}

size_t GbkNextPos(std::string_view text, size_t pos) {
    if (pos >= text.size()) {
        return text.size();
    }
    const size_t step = GbkIsLeadByte(text[pos]) ? 2 : 1;
    return pos + step > text.size() ? text.size() : pos + step;
}

size_t GbkPrevPos(std::string_view text, size_t pos) {
    // Characters can only be found by walking from the start: a trail byte may look like a lead.
    size_t prev = 0;
    for (size_t at = 0; at < pos && at < text.size(); at = GbkNextPos(text, at)) {
        prev = at;
    }
    return prev;
}

size_t GbkCharCount(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at = GbkNextPos(text, at)) {
        ++count;
    }
    return count;
}

size_t GbkCutPos(std::string_view text, size_t maxBytes) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = at + (GbkIsLeadByte(text[at]) ? 2 : 1);
        if (next > maxBytes || next > text.size()) {
            break;
        }
        at = next;
    }
    return at;
}

std::string GbkTruncate(std::string_view text, size_t maxBytes) {
    return std::string(text.substr(0, GbkCutPos(text, maxBytes)));
}

namespace {

template <typename Fold>
std::string FoldAscii(std::string_view text, Fold fold) {
    std::string out(text);
    for (size_t at = 0; at < out.size();) {
        if (GbkIsLeadByte(out[at])) {
            at += 2;
            continue;
        }
        out[at] = fold(out[at]);
        ++at;
    }
    return out;
}

}  // namespace

std::string GbkToUpper(std::string_view text) {
    return FoldAscii(text, [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
}

std::string GbkToLower(std::string_view text) {
    return FoldAscii(text, [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
}
