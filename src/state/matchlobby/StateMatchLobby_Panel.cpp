// The match lobby's own panel and the server's notices: the own record (2001) and grade (57010),
// the match countdown (2501) with its last nine ticks, the bonus (2510), the leave lock (2508),
// the prizes (2074, 2076), the match texts (4059), the mail list (6001), the item pages (7001,
// 7018), the pet items (11015) and a pet's outing (11013), and the now-playing title.
// The managers have read each message first; every reader here takes the whole message before
// it changes anything, so a short one is logged and dropped.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/PlayerListCells.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "state/PlayerPanel.h"
#include "state/PlayerTexts.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "state/matchlobby/StateMatchLobby_local.h"

using namespace matchlobby;

namespace {

constexpr int16_t  PANEL_LEVEL_SUPER    = 196;
constexpr uint16_t PANEL_MARK_A         = 0xFFFF;
constexpr uint16_t PANEL_MARK_B         = 0xFFFE;
constexpr int32_t  PANEL_MATCH_TEXTS    = 5;

uint32_t ServerNow() {
    const INormalTimer* const timer =
        g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNormalTimer() : nullptr;
    return timer != nullptr ? timer->GetTime() : ClockNowMs();
}

std::optional<int32_t> ReadPanelValue(CMsg& msg) {
    int32_t value = 0;
    msg.ReadData(&value, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match lobby notice %u is short; ignored", msg.GetID());
        return std::nullopt;
    }
    return value;
}

// The top level and an unknown one have no way to the next: the bar stands at its start.
int32_t MatchExperiencePercent(int32_t experience, int16_t level) {
    if (level < 1 || ExperienceOfLevel(level + 1) <= ExperienceOfLevel(level)) {
        return 0;
    }
    return ExperiencePercent(experience, level);
}

}  // namespace

std::string CStateMatchLobby::DanceWinRateText(const CPlayerInfo& p) {
    return WinRateText(p.danceWins, int64_t{p.danceWins} + p.danceDraws + p.danceLosses);
}

bool CStateMatchLobby::OnPanelMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_PLAYER_INFO:
            OnOwnInfoAck();
            return true;
        case MSG_EVENT_VALUE:
            OnGradeAck(msg);
            return true;
        case MSG_MATCH_COUNTDOWN:
            OnCountdownAck(msg);
            return true;
        case MSG_MATCH_BONUS:
            OnBonusAck(msg);
            return true;
        case MSG_MATCH_LEAVE_LOCK:
            if (Ctl2D::CCtlEventSink* const back = Find("returnlubbysel")) {
                back->Enable(false);
            }
            return true;
        case MSG_LEVEL_PRIZE:
            if (const auto value = ReadPanelValue(msg)) {
                m_levelPrize = *value;
            }
            return true;
        case MSG_ONLINE_TIME_PRIZE:
            if (const auto value = ReadPanelValue(msg)) {
                m_onlinePrize = *value;
            }
            return true;
        case MSG_MATCH_TEXTS:
            OnMatchTextsAck(msg);
            return true;
        case MSG_MAIL_LIST:
            OnMailListAck(msg);
            return true;
        case MSG_ITEM_LIST:
            OnItemListAck(msg);
            return true;
        case MSG_ITEM_LIST_APPEND:
            OnItemPanelAck();
            return true;
        case MSG_PET_ITEM_LIST:
            OnOwnedItemsAck(msg);
            return true;
        case MSG_PET_ADVENTURE:
            OnPetAdventureAck(msg);
            return true;
        default:
            return false;
    }
}

// --- the own record
// --------------------------------------------------------------------------------

void CStateMatchLobby::OnOwnInfoAck() {
    CPlayerInfo* const p = LocalPlayerRecord();
    if (p == nullptr) {
        MRV_LOG_WARNING("own record without a local player; the panel stays as it was");
        return;
    }
    FilterOwnDeviceKeys(*p);
    if (auto* const name = Find<Ctl2D::CCtlLabel>("charname")) {
        name->SetText(std::string(TextOf(p->nickname)));
        // White on its edge: the super levels' edge is orange, the others keep the layout's.
        if (p->level >= PANEL_LEVEL_SUPER) {
            name->m_outlineColour = COLOUR_HIGH_LEVEL;
        }
        name->m_textStyle = Ctl2D::CCtlLabel::TEXT_STYLE_OUTLINE;
        name->SetTextColour(COLOUR_PRESENT);
    }
    SetPanelLabel("charlevel", PanelLevelText(p->level));
    FillPanelMoney(*p);
    SetPanelLabel("charwinrate", DanceWinRateText(*p));
    FillPanelRecords(*p);
    if (auto* const bar = Find<Ctl2D::CCtlProgressBar>("exp_progress")) {
        bar->SetPos(MatchExperiencePercent(p->experience, p->level));  // kept in its range
        SetPanelLabel("charexprate", bar->GetPercentText());
    }
}

void CStateMatchLobby::OnGradeAck(CMsg& msg) {
    int32_t     result = 0, unused = 0, grade = 0;
    std::string nickname;
    msg.ReadData(&result, 4);
    if (result == 0) {
        msg.ReadData(&unused, 4).ReadData(&grade, 4);
        msg >> nickname;
    }
    if (msg.IsBad() || result != 0 || !nickname.empty()) {
        return;  // another player's grade, or none
    }
    SetPanelLabel("charduanwei", std::to_string(grade));
}

// --- countdown, bonus, match texts
// -----------------------------------------------------------------

void CStateMatchLobby::OnCountdownAck(CMsg& msg) {
    uint32_t deadline = 0;
    msg.ReadData(&deadline, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match countdown %u is short; ignored", msg.GetID());
        return;
    }
    // A later deadline moves the count; the ticks already rung stay rung.
    m_deadline  = deadline;
    m_countdown = 1;
}

void CStateMatchLobby::UpdateCountdown() {
    const uint32_t now = ServerNow();
    if (!ClockIsAfter(m_deadline, now)) {
        return;
    }
    const uint32_t seconds = (m_deadline - now) / 1000 % 3600;
    char           text[16];
    std::snprintf(text, sizeof text, "%02u", seconds / 60);
    SetPanelLabel("time_minute", text);
    std::snprintf(text, sizeof text, "%02u", seconds % 60);
    SetPanelLabel("time_second", text);
    if (const int32_t sound = CountdownTick(m_deadline - now, m_countdownSound); sound != 0) {
        PlaySE(sound);
    }
}

int32_t CStateMatchLobby::CountdownTick(uint32_t remainingMs, int32_t& counter) {
    const uint32_t seconds = remainingMs / 1000 % 3600;
    if (seconds / 60 != 0 || static_cast<int32_t>(seconds % 60) != counter) {
        return 0;
    }
    return counter-- == 0 ? SOUND_RING : SOUND_TICK;
}

void CStateMatchLobby::OnBonusAck(CMsg& msg) {
    uint32_t bonus = 0;
    msg.ReadData(&bonus, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match bonus %u is short; ignored", msg.GetID());
        return;
    }
    SetPanelLabel("bonus", std::to_string(bonus));
}

void CStateMatchLobby::OnMatchTextsAck(CMsg& msg) {
    std::array<std::optional<std::string>, PANEL_MATCH_TEXTS> texts;
    for (auto& text : texts) {
        int32_t result = 0;
        msg.ReadData(&result, 4);
        if (result == 0) {
            std::string read;
            msg >> read;
            text = std::move(read);
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match texts %u are short; ignored", msg.GetID());
        return;
    }
    for (size_t i = 0; i < texts.size() && g_pRoomData != nullptr; ++i) {
        if (texts[i]) {
            g_pRoomData->m_matchTexts[i] = *texts[i];
        }
    }
}

// --- mail and items
// --------------------------------------------------------------------------------

bool CStateMatchLobby::HasUnreadMail() const {
    if (g_pMailCache == nullptr) {
        return false;
    }
    CMailCache::Iterator it;
    for (const MailRecord* mail = g_pMailCache->First(it); mail != nullptr;
         mail                   = g_pMailCache->Next(it)) {
        if (mail->isRead == 0) {
            return true;
        }
    }
    return false;
}

void CStateMatchLobby::OnMailListAck(CMsg& msg) {
    const std::optional<bool> unread = PutMailList(msg);
    if (!unread) {
        return;
    }
    if (*unread) {
        m_newMail = 1;
    }
    const uint32_t first = 0;
    CMsg           next(MSG_ITEM_LIST_NEXT);
    next.WriteData(&first, 4);
    Send(next);
    Send(CMsg(MSG_ITEM_LIST_MORE));
}

void CStateMatchLobby::OnItemListAck(CMsg& msg) {
    CPlayerInfo* const local  = LocalPlayerRecord();
    int32_t            count  = 0;
    uint8_t            unused = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, unused);
    std::vector<CMyItem> page;
    if (local == nullptr || msg.IsBad() || !ReadOwnedItems(msg, count, page)) {
        return;
    }
    // The owned-item list has asked for the next page already (it reads 7001 first).
    const auto marked = std::count_if(page.begin(), page.end(), [](const CMyItem& item) {
        return item.slotNo == PANEL_MARK_A || item.slotNo == PANEL_MARK_B;
    });
    if (msg.IsBad()) {
        return;
    }
    g_pPlayerInfoMgr->m_markedItemCount = static_cast<int32_t>(marked);
    local->FillDefaultParts();
}

void CStateMatchLobby::OnItemPanelAck() {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        return;  // the owned-item list has logged a short one
    }
    ApplyOwnItems(*local, g_pMyItemList->GetLastAppended(), MATCH_LOBBY_OWN_ITEMS);
    if (Ctl2D::CCtlEventSink* const send = Find("ChatSendButton")) {
        send->SetTipText(LoudspeakerTooltip(*local));
    }
    if (m_allUsers != nullptr && m_allUsers->GetItemCount() > 0) {
        const std::string badge = BadgePicture(local->useSlots[1].code);
        SetPlayerCellPicture(*m_allUsers, 0, 4, badge.empty() ? PIC_NO_BADGE : badge.c_str());
    }
    if (m_mailDlg != nullptr || m_itemDlg != nullptr) {
        return;  // the prompts wait for a quiet screen
    }
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    char text[256];
    if (m_levelPrize != -1) {
        std::snprintf(text, sizeof text,
                      "恭喜您，您的等级达到%d级，我们已将您的奖品通过短信发送给您，请注意查收！",
                      m_levelPrize);
        m_levelPrize = -1;
        AskMailPrompt(Gbk(text));
    } else if (m_onlinePrize != -1) {
        std::snprintf(
            text, sizeof text,
            "恭喜您，您的在线时长超过%d分钟，我们已将您的奖品通过短信发送给您，请注意查收！",
            m_onlinePrize);
        m_onlinePrize = -1;
        AskMailPrompt(Gbk(text));
    } else if (m_newMail != 0) {
        AskMailPrompt(Gbk("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"));
    } else {
        ShowEnable("NotesButtonFlash", false);
        ShowEnable("NotesButton", true);
    }
}

void CStateMatchLobby::AskMailPrompt(const std::string& gbk) {
    ShowEnable("NotesButtonFlash", true);
    ShowEnable("NotesButton", false);
    BoxGbk(BOX_ASK, gbk);
    ListenToMessageBox(m_alive, [](CStateMatchLobby& lobby, int32_t answer) {
        if (answer == NOTICE_YES) {
            lobby.OpenMail("");
        }
    });
}

void CStateMatchLobby::OnOwnedItemsAck(CMsg& msg) {
    int32_t count = 0;
    msg.ReadData(&count, 4);
    std::vector<CMyItem> items;
    if (msg.IsBad() || !ReadOwnedItems(msg, count, items, OwnedItemTail::None) || msg.IsBad()) {
        MRV_LOG_WARNING("pet items %u are short; ignored", msg.GetID());
        return;
    }
    m_ownedItems = std::move(items);
    CPlayerInfo* const local = LocalPlayerRecord();
    CAvatarInfo* const pet   = local != nullptr ? local->GetCarriedPet() : nullptr;
    if (pet == nullptr) {
        return;
    }
    // The pet wears what the list names: an item goes into the slot its position names, and a
    // slot the list leaves out is empty.
    std::fill(std::begin(pet->items), std::end(pet->items), ITEM_CODE_EMPTY);
    for (const CMyItem& item : m_ownedItems) {
        if (item.slotNo < PET_ITEM_SLOTS) {
            pet->items[item.slotNo] = item.code;
        }
    }
}

// --- a pet's outing
// --------------------------------------------------------------------------------

void CStateMatchLobby::OnPetAdventureAck(CMsg& msg) {
    const std::optional<PetAdventure> adventure = ReadPetAdventure(msg);
    if (!adventure) {
        return;
    }
    const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
    if (notice.box != nullptr) {
        Box(BOX_OK, notice.box);
    }
    if (notice.result) {
        m_adventure = *notice.result;
        if (IsAnyDialogOpen()) {
            m_adventurePending = 1;
        } else {
            ShowAdventure();
        }
    }
    Send(CMsg(MSG_PLAYER_INFO_REQUEST));
}

void CStateMatchLobby::ShowAdventure() {
    m_adventurePending = 0;
    m_adventureDlg.reset();
    m_adventureDlg = std::make_unique<CRiskResultDlg>(m_adventure.count, m_adventure.items);
}

// --- the screen's moving parts
// ---------------------------------------------------------------------

void CStateMatchLobby::ShowGameModeIcons() {
    const uint16_t kind = g_pRoomData != nullptr ? g_pRoomData->m_channelKind : 0;
    const uint8_t  mode = g_pRoomData != nullptr ? g_pRoomData->m_matchGameMode : 0;
    if (kind != CHANNEL_KIND_MATCH && kind != CHANNEL_KIND_STAGE_MATCH &&
        kind != CHANNEL_KIND_PARTNER) {
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        const bool chosen = i == mode;
        Show(Named("gamemode%d", i), kind == CHANNEL_KIND_MATCH && chosen);
        Show(Named("matchgamemode%d", i), kind == CHANNEL_KIND_STAGE_MATCH && chosen);
    }
}
