// The local player's partner pet and daily tasks in the hall: the outing result (11013), the pet's
// state (11019), display byte (11025) and switch (11015), the own item list's pages (7001), the
// daily task list (12101) and its marks (12103), the square's task markers, accepting a task, and
// the pet and partner-team buttons. Handlers that need the local record do nothing without one.

#include "dialog/notice/BoxAnswer.h"
#include "dialog/partner/PartnerDlg.h"
#include "dialog/partner/PartnerInfoDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/task/DailyTaskDlg.h"
#include "gamedata/activity/DailyTaskTable.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "platform/LocalTime.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

constexpr size_t  PET_ITEM_MIN_BYTES = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2 + 1;

}  // namespace

// --- the pet ----------------------------------------------------------------------------------

bool CStateCommunityHall::AnyDialogHoldsLoot() const {
    for (const HallDialog slot :
         {HallDialog::PlayerInformation, HallDialog::PartnerPet, HallDialog::PetAdventureResult,
          HallDialog::Options, HallDialog::AddFriend, HallDialog::Mail, HallDialog::FriendNotice,
          HallDialog::QuickEnter, HallDialog::RoomCreate, HallDialog::RoomPassword,
          HallDialog::Item, HallDialog::RoomInformation, HallDialog::PartnerTeam,
          HallDialog::PartnerInfo, HallDialog::DailyTask, HallDialog::AwardExchange,
          HallDialog::CohabitHouseInfo, HallDialog::BabyInfo, HallDialog::Refine,
          HallDialog::Certificate, HallDialog::BangleShow, HallDialog::TreasureHouse,
          HallDialog::RightsGame, HallDialog::LoveTree, HallDialog::Rainbow}) {
        if (GetDialog(slot) != nullptr) {
            return true;
        }
    }
    return false;
}

void CStateCommunityHall::OnPartnerOutingAck(CMsg& msg) {
    m_lastRoute = "OnPartnerOutingAck";
    m_loot      = LootResult{};
    // The one reader of 11013, shared with the other states: the story's box, or the loot list.
    if (const std::optional<PetAdventure> adventure = ReadPetAdventure(msg)) {
        const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
        if (notice.box != nullptr) {
            AskUnasked<CStateCommunityHall>(m_alive, CUnaskedDialogs::Kind::PetOuting, 1,
                                            Gbk(notice.box), nullptr,
                                            [](CStateCommunityHall&, int32_t) {});
        }
        if (notice.result && notice.result->count > 0) {
            const LootResult loot{notice.result->count, notice.result->items};
            ShowUnasked(CUnaskedDialogs::Kind::PetOuting,
                        [alive = std::weak_ptr<CStateCommunityHall* const>(m_alive),
                         loot]() -> std::weak_ptr<CDialogBase*> {
                            const auto hall = alive.lock();
                            return hall != nullptr ? (*hall)->OpenLoot(loot)
                                                   : std::weak_ptr<CDialogBase*>();
                        });
        }
    }
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST));  // the record, whatever the outing said
}

// The loot waits for the hall's own dialogs to close (RunLootCheck) as well as in line.
std::weak_ptr<CDialogBase*> CStateCommunityHall::OpenLoot(const LootResult& loot) {
    m_loot = loot;
    if (AnyDialogHoldsLoot()) {
        m_lootPending = 1;
        return {};
    }
    OpenDialog(HallDialog::PetAdventureResult,
               std::make_unique<CRiskResultDlg>(m_loot.count, m_loot.codes));
    const CDialogBase* const shown = GetDialog(HallDialog::PetAdventureResult);
    return shown != nullptr ? shown->GetLife() : std::weak_ptr<CDialogBase*>();
}

void CStateCommunityHall::RunLootCheck() {
    if (m_lootPending == 0) {
        return;
    }
    for (const HallDialog slot :
         {HallDialog::Marriage, HallDialog::IntimateFriend, HallDialog::Mail,
          HallDialog::RoomPassword, HallDialog::PartnerTeam, HallDialog::Refine,
          HallDialog::Certificate, HallDialog::BangleShow, HallDialog::TreasureHouse,
          HallDialog::RightsGame, HallDialog::LoveTree, HallDialog::Rainbow}) {
        if (GetDialog(slot) != nullptr) {
            return;
        }
    }
    OpenDialog(HallDialog::PetAdventureResult,
               std::make_unique<CRiskResultDlg>(m_loot.count, m_loot.codes));
    m_lootPending = 0;
}

void CStateCommunityHall::OnPetStateAck(CMsg& msg) {
    m_lastRoute = "OnPetStateAck";
    // The one reader of 11019, shared with the shop and the player panel.
    const std::optional<PetStatus> status = ReadPetStatus(msg);
    CPlayerInfo* const             p      = LocalPlayerRecord();
    if (!status || p == nullptr || p->GetCarriedPet() == nullptr) {
        return;
    }
    ApplyPetStatus(*status, *p->GetCarriedPet());
}

void CStateCommunityHall::OnPetShowAck(CMsg& msg) {
    m_lastRoute  = "OnPetShowAck";
    int32_t code = 0, petId = 0;
    uint8_t display = 0;
    msg.ReadData(&code, 4);
    if (msg.IsBad() || code != 0) {
        return;
    }
    msg.ReadData(&petId, 4);
    MsgReadByte(msg, display);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("pet display %u is short; ignored", msg.GetID());
        return;
    }
    CPlayerInfo* const p   = LocalPlayerRecord();
    CAvatarInfo* const pet = p != nullptr ? p->GetPet(0) : nullptr;
    if (pet == nullptr || pet->petId != petId) {
        return;
    }
    pet->displayByte = display;
    if (pet == p->GetCarriedPet()) {
        ShowOwnFigure();
    }
}

void CStateCommunityHall::OnPetSwitchAck() {
    m_lastRoute = "OnPetSwitchAck";
    ShowOwnFigure();
    hall::Show("expre", false);
}

void CStateCommunityHall::OnMyItemListAck(CMsg& msg) {
    m_lastRoute    = "OnMyItemListAck";
    int32_t count  = 0;
    uint8_t reset  = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, reset);
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * PET_ITEM_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("item page promises %d items in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return;
    }
    CPlayerInfo* const p = LocalPlayerRecord();
    if (p == nullptr) {
        return;
    }
    // The owned-item list has kept the page and asked for the next one; the hall counts the
    // marked items and shows the figure with what is worn.
    int32_t marked = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t    lead = 0, shortA = 0, shortB = 0;
        int32_t     code = 0;
        uint8_t     a = 0, b = 0, c = 0;
        std::string validity, name;
        msg.ReadData(&lead, 2).ReadData(&code, 4).ReadData(&shortA, 2);
        MsgReadByte(msg, a);
        msg >> validity;
        MsgReadByte(msg, b);
        msg >> name;
        msg.ReadData(&shortB, 2);
        MsgReadByte(msg, c);
        marked += lead == 0xFFFF || lead == 0xFFFE ? 1 : 0;
    }
    uint8_t more = 0;
    MsgReadByte(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item page of %d items is short; ignored", count);
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_markedItemCount = marked;
    }
    p->FillDefaultParts();
    // The frame count starts again with the figure built anew, as after the worn list.
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNormalTimer() != nullptr) {
        g_pInstanceMgr->GetNormalTimer()->Setup(0, 0);
    }
    ShowOwnFigure();
}

// --- daily tasks ------------------------------------------------------------------------------

void CStateCommunityHall::OnTaskListAck(CMsg& msg) {
    m_lastRoute    = "OnTaskListAck";
    int32_t ids[3] = {};
    uint8_t reward = 0;
    msg.ReadData(ids, sizeof ids);
    MsgReadByte(msg, reward);
    if (msg.IsBad() || g_pPlayerInfoMgr == nullptr) {
        MRV_LOG_WARNING("task list %u is short; ignored", msg.GetID());
        return;
    }
    CPlayerInfoMgr& players = *g_pPlayerInfoMgr;
    players.ResetMissionSlots();
    for (const int32_t id : ids) {
        const int32_t slot = id / 100;
        if (slot < 0 || slot >= static_cast<int32_t>(CPlayerInfoMgr::MISSION_SLOTS)) {
            MRV_LOG_WARNING("task %d has no slot; skipped", id);
            continue;
        }
        MissionSlot& mission = players.GetMissionSlot(static_cast<size_t>(slot));
        mission.code         = id;
        SetText(mission.text, DailyTaskText(id));
    }
    players.m_houseTaskMark   = reward;
    players.m_taskListPending = 0;
}

void CStateCommunityHall::OnTaskMarksAck() {
    m_lastRoute = "OnTaskMarksAck";
    for (Ctl2D::CCtlEventSink* const mark : m_taskMarks) {
        hall::Show(mark, false);
    }
    if (LocalPlayerRecord() == nullptr) {
        return;
    }
    for (size_t k = 0; k < CPlayerInfoMgr::MISSION_SLOTS; ++k) {
        const MissionSlot& slot = g_pPlayerInfoMgr->GetMissionSlot(k);
        if (slot.code == -1) {
            continue;
        }
        int32_t mark = -1;
        if (slot.done == 0) {
            mark = 0;
        } else if (slot.progress == 0) {
            mark = 1;
        } else if (slot.progress == 1) {
            mark = 2;
        }
        if (mark >= 0) {
            hall::Show(m_taskMarks[k * 3 + static_cast<size_t>(mark)], true);
        }
    }
}

void CStateCommunityHall::AcceptTask(int32_t pick) {
    int32_t slot = -1;
    if (pick >= 32 && pick <= 34) {
        slot = 0;
    } else if (pick == 35 || pick == 36) {
        slot = 1;
    } else if (pick == 37 || pick == 38) {
        slot = 2;
    } else if (pick == 41) {
        slot = 3;
    } else if (pick == 42) {
        slot = 4;
    }
    if (slot < 0 || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    const int32_t id = g_pPlayerInfoMgr->GetMissionSlot(static_cast<size_t>(slot)).code;
    if (id < 1 || id > 499) {
        return;
    }
    if (g_pPlayerInfoMgr->GetMissionSlot(static_cast<size_t>(id / 100)).progress == 2) {
        hall::Box(1, "任务已经完成，不能重复接受．");
        return;
    }
    OpenDialog(HallDialog::DailyTask, std::make_unique<CDailyTaskDlg>(id));
}

// --- buttons ----------------------------------------------------------------------------------

void CStateCommunityHall::OnPetButton() {
    OpenDialog(HallDialog::PartnerPet, std::make_unique<CPetInfoDlg>());
}

void CStateCommunityHall::OnPartnerButton() {
    if (g_pPartnerMgr != nullptr && g_pPartnerMgr->HasTeam()) {
        OpenDialog(HallDialog::PartnerInfo, std::make_unique<CPartnerInfoDlg>());
    } else {
        OpenDialog(HallDialog::PartnerTeam, std::make_unique<CPartnerDlg>());
    }
}
