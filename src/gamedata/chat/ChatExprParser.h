#pragma once

// The chat text service: finds expression keywords in a line, matches the monkey and
// ZazarEradu keywords, holds off floods of chat lines and loudspeaker texts, and recognises the
// family and whisper prefixes of a typed line. One instance, made by the system root.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPlayerInfo;

// One keyword occurrence in a line; the caller that asked for it owns it. The controls that
// draw a keyword make their own picture for it.
struct CChatExprHit {
    char    name[252]  = {};  // small animation file name
    int32_t start      = 0;   // first byte of the keyword in the line
    int32_t end        = 0;   // last byte of the keyword in the line
    int32_t frameDelay = 50;
};

// One keyword a label, list or bubble draws as a picture: the bytes [start, end) it covers.
struct SChatKeyword {
    std::string picture;  // "S_Expression<N>.an" of the folder "Expressions\"
    int32_t     start = 0;
    int32_t     end   = 0;
    int32_t     delay = 0;  // frame time of the picture in ms
};

// The keywords of a text in order: at each character the longest keyword that starts there;
// the search steps over whole GBK characters, so a keyword never starts inside one.
std::vector<SChatKeyword> FindChatKeywords(std::string_view text);

enum class FloodCheck : int { Accepted = 0, TooSoon = 1, Repeated = 2 };
enum class ChatTarget : int { Channel = 0, Whisper = 1, Family = 2 };

class CChatExprParser;
inline CChatExprParser* g_pChatExprParser = nullptr;

class CChatExprParser {
public:
    static constexpr uint8_t NO_MATCH = 255;

    CChatExprParser();
    ~CChatExprParser();
    CChatExprParser(const CChatExprParser&)            = delete;
    CChatExprParser& operator=(const CChatExprParser&) = delete;

    // The local time in ms; the program clock unless a test sets one.
    void SetClock(std::function<uint32_t()> now) { m_now = std::move(now); }

    // Every keyword occurrence, sorted by start; the caller owns the hits. Null out: nothing.
    void               FindKeywords(std::string_view line, std::vector<CChatExprHit*>* out) const;
    static int32_t     GetKeywordCount();
    static void        GetKeywordText(int index, std::string& out);    // empty outside 0..47
    static std::string GetMonkeyKeyword(int index);                    // "/yo01".."/yo24"
    static std::string GetZazarEraduKeyword(int index);                // "/hk01".."/hk06"
    static uint8_t     MatchMonkeyKeyword(std::string_view line);      // NO_MATCH when none
    static uint8_t     MatchZazarEraduKeyword(std::string_view line);  // NO_MATCH when none

    FloodCheck CheckFlood(const std::string& line);
    FloodCheck CheckLoudspeakerFlood(const std::string& text);

    // Strips a family or whisper prefix from line; target gets the family name (empty without
    // a family) or the whispered player's name.
    static ChatTarget ParseTarget(std::string& line, std::string& target, const CPlayerInfo* local);

private:
    struct FloodState {
        std::string lastLine;
        uint32_t    lastTime = 0;
    };
    FloodCheck Check(FloodState& state, const std::string& line, uint32_t repeatMs,
                     uint32_t anyMs) const;

    std::function<uint32_t()> m_now;
    FloodState                m_chat;
    FloodState                m_loudspeaker;
};
