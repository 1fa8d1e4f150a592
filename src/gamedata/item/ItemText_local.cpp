/*
 * Finds words by stepping one whole character at a time through GbkNextPos, with an empty word
 * found at 0, and gives views of fixed fields that copy nothing.
 */
#include "ItemText_local.h"

#include "platform/Gbk.h"

size_t ItemTextFind(std::string_view text, std::string_view word) {
    if (word.empty()) {
        return 0;
    }
    for (size_t pos = 0; pos + word.size() <= text.size(); pos = GbkNextPos(text, pos)) {
        if (text.compare(pos, word.size(), word) == 0) {
            return pos;
        }
    }
    return std::string_view::npos;
}

std::string_view ItemFieldText(const char* field, size_t capacity) {
    size_t length = 0;
    while (length < capacity && field[length] != '\0') {
        ++length;
    }
    return std::string_view(field, length);
}
