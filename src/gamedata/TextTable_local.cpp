/*
 * Turns lists of text views into owned strings, one for one and in order, either through Gbk or
 * byte for byte, and holds one lasting empty string.
 */
#include "TextTable_local.h"

#include "platform/Gbk.h"

std::vector<std::string> GbkList(std::span<const std::string_view> utf8) {
    std::vector<std::string> out;
    out.reserve(utf8.size());
    for (const std::string_view text : utf8) {
        out.push_back(Gbk(text));
    }
    return out;
}

std::vector<std::string> PlainList(std::span<const std::string_view> ascii) {
    return std::vector<std::string>(ascii.begin(), ascii.end());
}

const std::string& TableEmptyText() {
    static const std::string empty;
    return empty;
}
