// Any text as the scouts' table and as the avatar view values, and any body as one of the star
// dialogs' replies: the scout report (63008), a signing (63010), a new report (63012), a level-up
// (63083) and the two rankings (63085, 63087) for any page.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialog/agency/DetectorDlg.h"
#include "dialog/agency/RankDlg.h"
#include "dialog/agency/RecordDlg.h"
#include "gamedata/agency/VevivStarTables.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_agency_stars {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t kind = data[0] % 7;
    const int32_t page = static_cast<int8_t>(data[1]);
    data += 2;
    size -= 2;
    if (kind == 0) {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        const auto             rows = ParseDetectorInfo(text);
        if (const auto view = ParseAvatarViewValues(text)) {
            (void)(*view)[3];
        }
        for (int32_t level = -1; level <= static_cast<int32_t>(rows.size()); ++level) {
            (void)ScoutUpgradeRule(level, page, rows);
        }
        if (!rows.empty()) {
            (void)ScoutUpgradeSeconds(rows[0][2], rows[0][1], static_cast<uint32_t>(rows[0][3]));
        }
        return 0;
    }
    static constexpr uint16_t kIds[] = {0,
                                        MSG_AGENCY_SCOUT_REPORT,
                                        MSG_AGENCY_SIGN_STAR_RESULT,
                                        MSG_AGENCY_NEW_REPORT_RESULT,
                                        MSG_AGENCY_STAR_LEVEL_UP_RESULT,
                                        MSG_AGENCY_LEVEL_RANK,
                                        MSG_AGENCY_MONEY_RANK};
    CMsg                      msg(kIds[kind]);
    msg.WriteData(data, size);
    msg.Clear();
    switch (kind) {
        case 1: {
            CScoutReportReply reply;
            (void)ReadScoutReport(msg, reply);
            break;
        }
        case 2: {
            CSignStarReply reply;
            (void)ReadSignStar(msg, reply);
            break;
        }
        case 3: {
            CScoutReportReply reply;
            (void)ReadNewScoutReport(msg, reply);
            break;
        }
        case 4: {
            CStarLevelUpReply reply;
            (void)ReadStarLevelUp(msg, reply);
            break;
        }
        default: {
            CAgencyRankReply reply;
            (void)ReadAgencyRank(msg, page, reply);
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_agency_stars
