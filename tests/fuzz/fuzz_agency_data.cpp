// Any text as one of the star agency's five tables, and any body as one of the star replies,
// into one star data model that keeps what earlier inputs left.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/agency/VevivStarTables.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_agency_data {

namespace {

constexpr uint16_t kIds[] = {MSG_STAR_LIST, MSG_STAR_DRESS, MSG_STAR_WEAR_ITEM_RESULT,
                             MSG_STAR_TAKE_OFF_ITEM_RESULT, MSG_STAR_ITEM_BUY_RESULT};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CVevivStarData stars;
    if (size < 1) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 10) {
        case 0:
            for (const CCompanyLevelRow& row : ParseCompanyInfo(text)) {
                (void)row;
            }
            break;
        case 1: {
            CVevivStarData tables;  // a fresh model, so that tables do not pile up
            auto           star = std::make_unique<CVevivStarInfo>();
            star->level         = 99;
            star->exp           = 1000;
            tables.AddStar("", std::move(star));
            for (const auto& [level, exp] : ParseStarExpList(text)) {
                tables.SetStarLevelExp(level, exp);
            }
            uint32_t exp = 0, needed = 0;
            (void)tables.AnyStarCanLevelUp();
            (void)tables.GetStarExpProgress(0, exp, needed);
            break;
        }
        case 2: {
            CVevivStarData tables;
            for (const auto& row : ParseStarLevelList(text)) {
                tables.AddShopLevelRow(row);
            }
            std::array<int32_t, 4> row{};
            (void)tables.GetShopLevelRow(tables.GetShopLevelCount(), row);
            break;
        }
        case 3: {
            CVevivStarData tables;
            for (const auto& [number, name] : ParseCustomerNames(text)) {
                tables.SetCustomerName(number, name);
            }
            std::string name;
            (void)tables.GetCustomerName(0, name);
            break;
        }
        case 4: {
            const StarTechGroups groups = ParseTechnologyEffects(text);
            CVevivStarCompany    store;
            std::vector<int32_t> counts;
            for (const auto& group : groups) {
                counts.push_back(static_cast<int32_t>(group.size() / 2));
            }
            store.BuildTechProgress(groups, counts);
            for (int32_t g = 0; g < store.GetTechGroupCount(); ++g) {
                (void)store.GetTechEffectValue(g, g % 3);
            }
            break;
        }
        default: {
            CMsg msg(kIds[data[0] % 10 - 5]);
            msg.WriteData(data + 1, size - 1);
            msg.Clear();
            switch (msg.GetID()) {
                case MSG_STAR_LIST:
                    stars.OnStarListAck(msg, "p1");
                    break;
                case MSG_STAR_DRESS:
                    stars.OnStarDressAck(msg);
                    break;
                case MSG_STAR_WEAR_ITEM_RESULT:
                    stars.OnWearItemAck(msg);
                    break;
                case MSG_STAR_TAKE_OFF_ITEM_RESULT:
                    stars.OnTakeOffItemAck(msg);
                    break;
                default:
                    stars.OnBuyStarItemAck(msg);
                    break;
            }
            if (stars.GetStarCount("p1") > 500) {
                stars.ClearAgencies();
            }
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_agency_data
