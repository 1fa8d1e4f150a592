// What reaches the own house from elsewhere: the partner's job result (11013), the rainbow task
// (63301), the mail list (6001) and the function items (7018), each read whole before anything
// changes.
//
// The one rule: the job result holds five rewards; a longer list keeps its first five and money
// on a full list is dropped, so the result dialog never reads past its places.

#include <algorithm>
#include <memory>
#include <optional>

#include "dialog/DialogBase.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/house/HouseCounters.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/myhouse/StateMyHouse_local.h"

void CStateMyHouse::OnPartnerJob(CMsg& msg) {
    m_riskCount = -1;
    m_riskCodes.fill(0);
    const std::optional<PetAdventure> job = ReadPetAdventure(msg);
    if (job) {
        CPlayerInfo* const local = LocalPlayerRecord();
        if (job->result == 0 && job->kind == 1 && local != nullptr) {
            local->gMoney = static_cast<int32_t>(static_cast<uint32_t>(local->gMoney) +
                                                 static_cast<uint32_t>(job->gold));
        }
        const PetAdventureNotice notice = PetAdventureNoticeOf(*job);
        if (notice.box != nullptr) {
            hall::Box(1, notice.box);
        }
        if (notice.result && notice.result->count > 0) {
            m_riskCount = notice.result->count;
            std::copy(notice.result->items.begin(), notice.result->items.end(),
                      m_riskCodes.begin());
            m_riskPending = 1;  // shown by the frame when no dialog stands in its way
            if (!AnyOpen({MyHouseDialog::Cabinet, MyHouseDialog::Player, MyHouseDialog::PetInfo,
                          MyHouseDialog::RiskResult, MyHouseDialog::Mail, MyHouseDialog::Tv,
                          MyHouseDialog::Item, MyHouseDialog::ExchangeAward})) {
                m_riskPending = 0;
                OpenDialog(MyHouseDialog::RiskResult,
                           std::make_unique<CRiskResultDlg>(m_riskCount, m_riskCodes));
            }
        }
    }
    SendMyHouse(CMsg(MSG_PLAYER_INFO_REQUEST));  // whatever the status
}

void CStateMyHouse::OnRainbowTask(CMsg& msg) {
    if (RainbowTaskOpensDialog(msg, Now())) {
        OpenDialog(MyHouseDialog::Rainbow, std::make_unique<CRainbowDlg>());
    }
}

// The cache replaces a mail of the same id; the mail dialog reads the cache.
void CStateMyHouse::OnMailList(CMsg& msg) {
    PutMailList(msg);
}

// The owned-item list has read 7018 first (and checked its count against the body); the record
// takes the counters and the equipped items by the house's rules, then the figure is dressed
// again and the level shown anew.
void CStateMyHouse::OnFunctionItems(CMsg& /*msg*/) {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        return;
    }
    ApplyHouseCounters(*local, g_pMyItemList->GetLastAppended());
    MarkHouseManagerTables(g_pMyItemList->GetLastAppended());
    local->FillDefaultParts();
    RedressAvatar();
    FillLevel();
}
