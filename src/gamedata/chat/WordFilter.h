#pragma once

// Masks unwanted words in chat lines, loudspeaker texts and names: every occurrence of a listed
// word becomes one '*' per character. The list ("shitfiter.txt" in "Datas.bin") is read once at
// start-up and shared by every filter; a filter object is one integer, cheap on the stack.
//
// Matching is by whole characters, letter case significant; words apply in list order, so a
// later word never matches text an earlier word has masked. Only the words before a line "end"
// or "over" take part.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWordFilter {
public:
    CWordFilter() = default;

    static void LoadList();                           // from the pack; a missing file: no words
    static void SetList(std::string_view fileBytes);  // the file's bytes (GBK lines)
    static int  CountWords();                         // words in use

    std::string& Filter(std::string& out, const char* text);
    std::string  Filter(std::string_view text);
    static std::string& StripLineBreaks(std::string& out, const char* text);

private:
    std::string MakeMask(size_t count);

    int32_t m_rotation = 0;
};
