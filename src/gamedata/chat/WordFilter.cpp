#include "WordFilter.h"

#include "gamedata/TableScan_local.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t kMaskSymbols = 8;

// One word as the GBK characters it is made of.
using CharSeq = std::vector<std::string_view>;

struct WordList {
    std::vector<std::string> words;  // GBK, file order
    std::vector<CharSeq>     chars;  // views into words
    int                      inUse = 0;
};

WordList& List() {
    static WordList list;
    return list;
}

CharSeq SplitChars(std::string_view text) {
    CharSeq out;
    for (size_t pos = 0; pos < text.size();) {
        const size_t next = GbkNextPos(text, pos);
        out.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

}  // namespace

void CWordFilter::LoadList() {
    const std::optional<std::string> bytes = ReadPackTable("Datas.bin", "shitfiter.txt");
    SetList(bytes ? std::string_view(*bytes) : std::string_view());
}

void CWordFilter::SetList(std::string_view fileBytes) {
    WordList& list = List();
    list          = {};
    ForEachTableLine(fileBytes, [&list](std::string_view line) {
        list.words.emplace_back(line);
    });
    list.inUse = static_cast<int>(list.words.size());
    for (size_t i = 0; i < list.words.size(); ++i) {
        if (list.words[i] == "end" || list.words[i] == "over") {
            list.inUse = static_cast<int>(i);
            break;
        }
    }
    list.words.resize(static_cast<size_t>(list.inUse));  // the rest never takes part
    for (const std::string& word : list.words) {
        list.chars.push_back(SplitChars(word));
    }
    MRV_LOG_INFO("word filter: %d words", list.inUse);
}

int CWordFilter::CountWords() {
    return List().inUse;
}

std::string CWordFilter::MakeMask(size_t count) {
    m_rotation = m_rotation + 1 > kMaskSymbols - 1 ? 0 : m_rotation + 1;
    return std::string(count, '*');  // every symbol of the rotation is '*'
}

std::string CWordFilter::Filter(std::string_view text) {
    const WordList& list = List();
    if (list.inUse < 1 || text.empty()) {
        return std::string(text);
    }
    // Characters as separate pieces, so that a masked character is one '*' whatever its width.
    std::vector<std::string> chars;
    for (const std::string_view c : SplitChars(text)) {
        chars.emplace_back(c);
    }
    for (const CharSeq& word : list.chars) {
        const size_t n = word.size();
        if (n == 0 || n > chars.size()) {
            continue;
        }
        for (size_t p = 0; p + n <= chars.size();) {
            bool match = true;
            for (size_t k = 0; k < n && match; ++k) {
                match = chars[p + k] == word[k];
            }
            if (!match) {
                ++p;
                continue;
            }
            const std::string mask = MakeMask(n);
            for (size_t k = 0; k < n; ++k) {
                chars[p + k] = mask.substr(k, 1);
            }
            p += n;
        }
    }
    std::string out;
    out.reserve(text.size());
    for (const std::string& c : chars) {
        out += c;
    }
    return out;
}

std::string& CWordFilter::Filter(std::string& out, const char* text) {
    out = text != nullptr ? Filter(std::string_view(text)) : std::string();
    return out;
}

std::string& CWordFilter::StripLineBreaks(std::string& out, const char* text) {
    out.clear();
    if (text != nullptr) {
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c != '\r' && *c != '\n') {
                out += *c;
            }
        }
    }
    return out;
}
