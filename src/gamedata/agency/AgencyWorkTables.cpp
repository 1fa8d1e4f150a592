// The agency's work tables: numbers as "%d" reads them, the technology's name as a bounded
// "%s" on whole characters. A line short of its fields, or a technology outside the room
// levels, is skipped and logged; the others keep their place.

#include "AgencyWorkTables.h"

#include <limits>

#include "gamedata/TableScan_local.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

constexpr std::string_view kWorkTablePack = "Datas.bin";

std::string WorkLoadTable(std::string_view file) {
    auto text = ReadPackTable(kWorkTablePack, file);
    ResetCurrentPack();
    return text ? std::move(*text) : std::string();
}

bool WorkReadInts(CTableLineScanner& scan, std::initializer_list<int32_t*> fields,
                  const char* file) {
    for (int32_t* const field : fields) {
        if (!scan.ReadInt(*field)) {
            MRV_LOG_WARNING("%s: a line of fewer than %zu numbers skipped", file, fields.size());
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<CAcademyLevelRow> ParseAcademyInfo(std::string_view text) {
    std::vector<CAcademyLevelRow> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        CTableLineScanner scan(line);
        CAcademyLevelRow  row;
        if (WorkReadInts(scan, {&row.companyLevel, &row.cost, &row.seconds, &row.studyCap},
                         "AcademyInfo.txt")) {
            rows.push_back(row);
        }
    });
    return rows;
}

std::vector<CResearchRoomRow> ParseResearchRoomInfo(std::string_view text) {
    std::vector<CResearchRoomRow> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        CTableLineScanner scan(line);
        CResearchRoomRow  row;
        if (WorkReadInts(scan, {&row.companyLevel, &row.cost, &row.seconds},
                         "ResearchRoomInfo.txt")) {
            rows.push_back(row);
        }
    });
    return rows;
}

std::vector<CTechnologyRow> ParseTechnologyInfo(std::string_view text) {
    std::vector<CTechnologyRow> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        CTableLineScanner scan(line);
        CTechnologyRow    row;
        if (!scan.ReadToken(row.name, CTechnologyRow::NAME_BYTES)) {
            MRV_LOG_WARNING("TechnologyInfo.txt: a line without a name skipped");
            return;
        }
        if (!WorkReadInts(scan, {&row.roomLevel, &row.cost, &row.seconds}, "TechnologyInfo.txt")) {
            return;
        }
        if (row.roomLevel < 0 || row.roomLevel > 255) {
            MRV_LOG_WARNING("TechnologyInfo.txt: a technology needing room level %d skipped",
                            row.roomLevel);
            return;
        }
        rows.push_back(std::move(row));
    });
    return rows;
}

std::vector<CAcademyLevelRow> LoadAcademyInfo() {
    return ParseAcademyInfo(WorkLoadTable("AcademyInfo.txt"));
}

std::vector<CResearchRoomRow> LoadResearchRoomInfo() {
    return ParseResearchRoomInfo(WorkLoadTable("ResearchRoomInfo.txt"));
}

std::vector<CTechnologyRow> LoadTechnologyInfo() {
    return ParseTechnologyInfo(WorkLoadTable("TechnologyInfo.txt"));
}

int32_t TechnologyLevelOfName(std::string_view name) {
    size_t i = 0;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
            i += 2;  // a double-byte character: its second byte is never a digit of the name
            continue;
        }
        if (c < '0' || c > '9') {
            ++i;
            continue;
        }
        int64_t value = 0;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
            value = value * 10 + (name[i] - '0');
            if (value > std::numeric_limits<int32_t>::max()) {
                return std::numeric_limits<int32_t>::max();
            }
            ++i;
        }
        return static_cast<int32_t>(value);
    }
    return 0;
}
