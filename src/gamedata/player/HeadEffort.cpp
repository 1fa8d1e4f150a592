/*
 * Loads the head effects on first use and keeps them in one shared table. LoadHeadEffortTable
 * parses the pack's text while the table is empty, and ResetHeadEffortTable empties it so that the
 * next load reads again.
 */
#include "gamedata/player/HeadEffort.h"

#include "gamedata/TableScan_local.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

HeadEffortTable& Table() {
    static HeadEffortTable table;
    return table;
}

}  // namespace

HeadEffortTable ParseHeadEffort(std::string_view text) {
    HeadEffortTable table;
    ForEachTableLine(text, [&table](std::string_view line) {
        CTableLineScanner scan(line);
        HeadEffortRow     row;
        for (int32_t& value : row.values) {
            if (!scan.ReadInt(value)) {
                // Leaves only the lambda, so parsing goes on with the next line.
                return;  // a short line names no effect
            }
        }
        table[row.Key()] = row;
    });
    return table;
}

const HeadEffortTable& LoadHeadEffortTable() {
    HeadEffortTable& table = Table();
    // An empty table doubles as the mark for "not loaded".
    if (table.empty()) {
        const CScopedPack pack("Datas.bin");  // the caller's pack comes back
        if (const auto text = ReadPackTable("Datas.bin", "HeadEffort.txt")) {
            table = ParseHeadEffort(*text);
        }
        if (table.empty()) {
            MRV_LOG_WARNING("HeadEffort.txt gives no head effect; read again when next asked");
        }
    }
    return table;
}

void ResetHeadEffortTable() {
    // References from LoadHeadEffortTable see this same table, so rows found through them are gone
    // after the clear.
    Table().clear();
}
