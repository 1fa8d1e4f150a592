/*
 * Scans a line of chat from left to right, trying the whole expression table at each position.
 */
#include "gamedata/ChatExprParser.h"

#include "gamedata/ExpressionTable.h"
#include "platform/Gbk.h"

std::vector<CChatExprHit> CChatExprParser::FindKeywords(std::string_view text) {
    std::vector<CChatExprHit> hits;
    size_t                    pos = 0;
    while (pos < text.size()) {
        const ExpressionRow* best = nullptr;
        for (const ExpressionRow& row : ExpressionTable()) {
            // An empty keyword would match everywhere and never move the position on.
            if (!row.keyword.empty() && text.substr(pos).starts_with(row.keyword) &&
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
        // A 3-byte keyword at 4 covers [4, 7); the search resumes at 7, so hits never overlap.
        pos += best->keyword.size();
    }
    return hits;
}
