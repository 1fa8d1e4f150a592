#pragma once

// Finds the chat expression keywords in a line of chat, so that labels and text lists can draw
// their pictures in place of the keywords. Only the keyword search is here yet; the chat
// system's keyword handling comes with chat.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One keyword found in a text: its picture and the bytes [start, end) it covers.
struct CChatExprHit {
    std::string picture;  // "S_Expression<N>.an" of the folder "Expressions\"
    int32_t     start = 0;
    int32_t     end   = 0;
    int32_t     delay = 0;  // frame time of the picture in ms
};

class CChatExprParser {
public:
    // The hits in text order. At each character the longest keyword that starts there wins;
    // the search steps over whole GBK characters, so a keyword never starts inside one.
    static std::vector<CChatExprHit> FindKeywords(std::string_view text);
};
