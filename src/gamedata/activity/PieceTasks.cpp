#include "gamedata/activity/PieceTasks.h"

#include <iterator>

#include "gamedata/TableScan_local.h"
#include "system/PackFile.h"

namespace {

constexpr size_t kPieceTaskTextBytes = 259;
constexpr size_t kPieceRowBytes      = 16;

constexpr const char* kPieceElementNames[] = {
    "小麦",     "玫瑰花蜜", "菊花蜜",     "牛奶",       "黑松露",     "小牛皮",
    "小羊皮",   "玻璃",     "铜片",       "卡纸",       "染色剂",     "万能火药",
    "浮云碎片", "质感绒布", "粘稠药水",   "神奇药水",   "天使丝线",   "黄金粉末",
    "轻便粉末", "幻影粉末", "初级炼金石", "中级炼金石", "高级炼金石", "完璧石"};
static_assert(std::size(kPieceElementNames) == PIECE_ELEMENT_CODES.size());

bool IsGbkLead(char c) {
    return static_cast<uint8_t>(c) >= 0x81;
}

}  // namespace

TaskInfoTable ParseTaskInfo(std::string_view text) {
    TaskInfoTable table;
    uint32_t      line = 0;
    uint32_t      key  = 1;
    ForEachTableLine(text, [&](std::string_view row) {
        CTableLineScanner scan(row);
        TaskInfo          info;
        // A field that does not parse leaves the rest at 0, as the line format reads.
        if (scan.ReadToken(info.text, kPieceTaskTextBytes) && scan.ReadInt(info.total)) {
            scan.ReadInt(info.reward);
        }
        table[key] = std::move(info);
        ++line;
        key = line % 8 == 0 ? line / 8 * 10 + 1 : key + 1;
    });
    return table;
}

TaskInfoTable LoadTaskInfo() {
    TaskInfoTable table;
    if (const auto text = ReadPackTable("Datas.bin", "taskinfo.txt")) {
        table = ParseTaskInfo(*text);
    }
    ResetCurrentPack();
    return table;
}

std::vector<std::string> SplitTaskRows(std::string_view gbk) {
    std::vector<std::string> rows;
    const size_t             least = gbk.size() / kPieceRowBytes + 1;
    size_t                   at    = 0;
    while (rows.size() < least || at < gbk.size()) {
        const size_t left = gbk.size() - at;
        size_t       take = left <= kPieceRowBytes ? left : kPieceRowBytes;
        if (left > kPieceRowBytes) {
            // Walk the characters of the row: a two-byte one that begins on its last byte moves
            // to the next row.
            for (size_t i = 0; i < kPieceRowBytes;) {
                const bool wide = IsGbkLead(gbk[at + i]);
                if (wide && i == kPieceRowBytes - 1) {
                    take = kPieceRowBytes - 1;
                    break;
                }
                i += wide ? 2 : 1;
            }
        }
        rows.emplace_back(gbk.substr(at, take));
        at += take;
    }
    return rows;
}

int32_t ElementKindOfCode(int32_t code) {
    for (size_t i = 0; i < PIECE_ELEMENT_CODES.size(); ++i) {
        if (PIECE_ELEMENT_CODES[i] == code) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const char* ElementName(int32_t kind) {
    return kind >= 0 && kind < static_cast<int32_t>(std::size(kPieceElementNames))
               ? kPieceElementNames[kind]
               : "";
}
