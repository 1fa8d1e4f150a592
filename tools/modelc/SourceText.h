#pragma once

// The statements of the writers' text sources (models, motions, figures, cameras): one a line,
// words split by blanks, '#' starts a comment; errors name the line.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> SourceWords(std::string_view line) {
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    std::istringstream       in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

inline bool SourceFloat(const std::string& word, float* value) {
    try {
        size_t used = 0;
        *value      = std::stof(word, &used);
        return used == word.size();
    } catch (...) {
        return false;
    }
}

// `count` numbers from words[first]; false with the reason otherwise.
inline bool SourceFloats(const std::vector<std::string>& words, size_t first, size_t count,
                         float* out, std::string* why) {
    if (words.size() < first + count) {
        *why = words[0] + " needs " + std::to_string(count) + " numbers";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!SourceFloat(words[first + i], &out[i])) {
            *why = "'" + words[first + i] + "' is not a number";
            return false;
        }
    }
    return true;
}

// Calls handle(words, &why) for each statement; the first false stops with "line N: why".
template <class Handle>
bool ForEachSourceStatement(std::string_view text, std::string* error, Handle handle) {
    size_t line = 0;
    while (!text.empty()) {
        ++line;
        const size_t                   end   = text.find('\n');
        const std::vector<std::string> words = SourceWords(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (words.empty()) {
            continue;
        }
        std::string why;
        if (!handle(words, &why)) {
            *error = "line " + std::to_string(line) + ": " + why;
            return false;
        }
    }
    return true;
}
