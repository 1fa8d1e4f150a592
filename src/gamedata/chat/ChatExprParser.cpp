/*
 * Turns typed chat text into keyword hits to draw, a target with its prefix cut off, and a verdict
 * on lines that come too fast. Both keyword searches go through the expression table with an
 * upper-case copy of the text. The class method reports each keyword's occurrences separately and
 * gives an inclusive end, while the free function takes one match per position and gives an
 * exclusive end, so their hits are not interchangeable. The two flood checks share one routine but
 * keep separate records, so chat lines and loudspeaker texts do not hold each other back.
 */
#include "ChatExprParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ExpressionTable.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace {

// The Repeat limits apply to a text equal to the last accepted one, the Any limits to a different
// text.
constexpr uint32_t kChatRepeatMs        = 3000;
constexpr uint32_t kChatAnyMs           = 1000;
constexpr uint32_t kLoudspeakerRepeatMs = 5000;
constexpr uint32_t kLoudspeakerAnyMs    = 3000;
constexpr int      kMonkeyKeywords      = 24;
constexpr int      kZazarEraduKeywords  = 6;
constexpr size_t   kFixedKeywordBytes   = 5;
constexpr size_t   kWhisperScanLast     = 18;  // the "] " pair lies within the first 19 bytes

std::string NumberedKeyword(const char* prefix, int number) {
    // Room for the three-byte prefixes used here, two digits and the terminator. The number is
    // padded, so 7 gives "/yo07".
    char text[8];
    std::snprintf(text, sizeof text, "%s%02d", prefix, number);
    return text;
}

uint8_t MatchFixed(std::string_view line, const char* prefix, int count) {
    // The whole line has to be the keyword, in lower case as the prefix is. The result counts from
    // 0, so "/yo07" gives 6, and with at most 24 keywords no index can reach NO_MATCH.
    if (line.size() != kFixedKeywordBytes) {
        return CChatExprParser::NO_MATCH;
    }
    for (int i = 0; i < count; ++i) {
        if (line == NumberedKeyword(prefix, i + 1)) {
            return static_cast<uint8_t>(i);
        }
    }
    return CChatExprParser::NO_MATCH;
}

}  // namespace

CChatExprParser::CChatExprParser() : m_now(ClockNowMs) {
    g_pChatExprParser = this;
}

CChatExprParser::~CChatExprParser() {
    // A newer instance may have taken over the global pointer; destroying the older one must not
    // clear it.
    if (g_pChatExprParser == this) {
        g_pChatExprParser = nullptr;
    }
}

void CChatExprParser::FindKeywords(std::string_view line, std::vector<CChatExprHit*>* out) const {
    if (out == nullptr) {
        return;
    }
    // This drops the pointers without deleting the hits, so a caller that reuses the vector frees
    // the earlier hits first.
    out->clear();
    // Only ASCII letters change, so offsets in the copy are offsets in the line.
    std::string upper(line);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const ExpressionRow& row : ExpressionTable()) {
        const std::string& keyword = row.keyword;
        // An empty keyword has to be skipped: find would return the same position again and again
        // and the loop below would not end.
        if (keyword.empty() || upper.size() < keyword.size()) {
            continue;
        }
        // The search goes on behind the hit, so one keyword does not overlap itself, though
        // different keywords may cover the same bytes. A three-byte keyword at offset 4 gives
        // start 4 and end 6.
        for (size_t p = upper.find(keyword); p != std::string::npos;
             p        = upper.find(keyword, p + keyword.size())) {
            auto* hit = new CChatExprHit;
            std::snprintf(hit->name, 250, "%s", row.smallPicture.c_str());
            hit->start      = static_cast<int32_t>(p);
            hit->end        = static_cast<int32_t>(p + keyword.size() - 1);
            hit->frameDelay = row.delay;
            out->push_back(hit);
        }
    }
    // Hits are collected row by row of the table; the stable sort brings them into line order and
    // keeps table order for equal starts.
    std::stable_sort(out->begin(), out->end(), [](const CChatExprHit* a, const CChatExprHit* b) {
        return a->start < b->start;
    });
}

int32_t CChatExprParser::GetKeywordCount() {
    return static_cast<int32_t>(kExpressionCount);
}

void CChatExprParser::GetKeywordText(int index, std::string& out) {
    // The cast through unsigned turns a negative index into a huge one, -1 into 4294967295, so a
    // single upper bound covers both ends.
    out = ExpressionKeyword(static_cast<size_t>(static_cast<unsigned>(index)));
}

std::string CChatExprParser::GetMonkeyKeyword(int index) {
    return index >= 0 && index < kMonkeyKeywords ? NumberedKeyword("/yo", index + 1)
                                                 : std::string();
}

std::string CChatExprParser::GetZazarEraduKeyword(int index) {
    return index >= 0 && index < kZazarEraduKeywords ? NumberedKeyword("/hk", index + 1)
                                                     : std::string();
}

uint8_t CChatExprParser::MatchMonkeyKeyword(std::string_view line) {
    return MatchFixed(line, "/yo", kMonkeyKeywords);
}

uint8_t CChatExprParser::MatchZazarEraduKeyword(std::string_view line) {
    return MatchFixed(line, "/hk", kZazarEraduKeywords);
}

FloodCheck CChatExprParser::CheckFlood(const std::string& line) {
    return Check(m_chat, line, kChatRepeatMs, kChatAnyMs);
}

FloodCheck CChatExprParser::CheckLoudspeakerFlood(const std::string& text) {
    return Check(m_loudspeaker, text, kLoudspeakerRepeatMs, kLoudspeakerAnyMs);
}

// A refused line leaves the record untouched, so trying again does not lengthen the wait. With the
// chat limits, after "a" is accepted at 10000, "a" at 12000 is Repeated, "b" at 10500 is TooSoon,
// and "b" at 11000 is Accepted.
FloodCheck CChatExprParser::Check(FloodState& state, const std::string& line, uint32_t repeatMs,
                                  uint32_t anyMs) const {
    const uint32_t now     = m_now();
    const uint32_t elapsed = ClockElapsed(state.lastTime, now);
    if (line == state.lastLine) {
        if (elapsed < repeatMs) {
            return FloodCheck::Repeated;
        }
        state.lastTime = now;
        return FloodCheck::Accepted;
    }
    if (elapsed < anyMs) {
        return FloodCheck::TooSoon;
    }
    state.lastLine = line;
    state.lastTime = now;
    return FloodCheck::Accepted;
}

ChatTarget CChatExprParser::ParseTarget(std::string& line, std::string& target,
                                        const CPlayerInfo* local) {
    const std::string& family = Gbk("/家族 ");
    if (line.size() >= family.size() && line.compare(0, family.size(), family) == 0) {
        line.erase(0, family.size());
        // Without a family the prefix is still cut off and Family returned; the empty target is
        // the only sign of it.
        target = local != nullptr && local->hasFamily != 0 ? std::string(TextOf(local->familyName))
                                                           : std::string();
        return ChatTarget::Family;
    }
    if (line.empty() || line[0] != '[') {
        target.clear();
        return ChatTarget::Channel;
    }
    // The scan runs backwards, so the last "] " within reach ends the name, and a name may itself
    // contain one. Stopping at 3 demands a name of at least one byte, and starting at 18 allows up
    // to 16. For "[A] hi" the pair is found at i = 3, the target is "A" and the line becomes "hi".
    // Without a pair the line stays as typed.
    for (size_t i = std::min(line.size() - 1, kWhisperScanLast); i >= 3; --i) {
        if (line[i] == ' ' && line[i - 1] == ']') {
            target = line.substr(1, i - 2);
            line.erase(0, i + 1);
            return ChatTarget::Whisper;
        }
    }
    target.clear();
    return ChatTarget::Channel;
}

std::vector<SChatKeyword> FindChatKeywords(std::string_view text) {
    std::vector<SChatKeyword> hits;
    // Keywords are stored upper-case: "/go" typed is drawn as "/GO" is.
    const std::string upper = GbkToUpper(text);
    size_t            pos   = 0;
    while (pos < text.size()) {
        const ExpressionRow* best = nullptr;
        for (const ExpressionRow& row : ExpressionTable()) {
            // An empty keyword would match everywhere with length 0 and pos would stand still.
            // Offsets are shared between upper and text, so the upper-casing has to keep the
            // length. Of two rows with equally long keywords the earlier wins.
            if (!row.keyword.empty() && std::string_view(upper).substr(pos).starts_with(row.keyword) &&
                (best == nullptr || row.keyword.size() > best->keyword.size())) {
                best = &row;
            }
        }
        if (best == nullptr) {
            pos = GbkNextPos(text, pos);
            continue;
        }
        hits.push_back({best->smallPicture, static_cast<int32_t>(pos),
                        static_cast<int32_t>(pos + best->keyword.size()), best->delay});
        pos += best->keyword.size();
    }
    return hits;
}
