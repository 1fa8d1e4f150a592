// The hall's own lines and notices: the entrance line of a famous local player, the notices that
// close the own item list (rewards, else the new-mail prompt), the music title banner, the family
// items, the reward values (2074, 2076), the settings texts (2118), the world boss (2164 to 2168),
// the mail list (6001) and the family item list (7590); and the lobby page's buttons that only
// open a dialog or send one request. Every reader takes the whole message before it changes
// anything, so a short one is logged and dropped.

#include <cstdio>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWebBrowse.h"
#include "dialog/ChatListView.h"
#include "dialog/activity/ActDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/rights/RightsGameDlg.h"
#include "dialog/room/TheBossDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "dialog/treasure/TreasureHouseDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/PlayerTexts.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse.h"

namespace {

// The hall's fame tiers for its own player; the lower six write to the current chat list.
constexpr EntranceTier HALL_TIERS[] = {
    {1296, 2951, "玩家", ")粉墨登场，目前正处于大厅中", 0xffffa500, false, false},
    {2952, 5279, "玛利沃红人", ")大驾光临，目前正处于大厅中", 0xffffffff, true, false},
    {5280, 21311, "大明星", ")华丽现身，鲜花掌声欢迎", 0xffff2525, false, false},
    {21312, 31706, "无人不知的", "）缤纷登场，鲜花掌声欢迎", 0xff5dff4c, false, false},
    {31707, 46106, "声名赫赫的", ")华丽登场", 0xff5dff4c, false, false},
    {46107, 121967, "[知名度大喇叭]：天空一声巨响！", ")闪亮登场", 0xffffffff, true, true},
    {121968, 233087, "地球人都知道的", ")霸气登场", 0xff5dff4c, false, false},
    {233088, 460943, "[知名度大喇叭]：脚踩七彩祥云！天皇巨星", ")高调登场", 0xffffffff, true,
     true},
    {460944, INT32_MAX, "[知名度大喇叭]：紫气环绕，大红大紫的", ")高调登场", 0xffffffff, true,
     true},
};

// Another player's entry: the lower two tiers only, to the all-players list.
constexpr EntranceTier VISITOR_TIERS[] = {
    {1296, 2951, "玩家", ")粉墨登场，目前正处于大厅中", 0xffffa500, false, true},
    {2952, 5279, "玛利沃红人", ")大驾光临，目前正处于大厅中", 0xffffffff, true, true},
};

constexpr size_t   SETTING_TEXT_MAX = 259;  // bytes a settings text keeps
constexpr int32_t  SETTINGS_PLAY_KIND = 3;
constexpr int32_t  FAMILY_ITEM_BASE = 601;

uint32_t HallNoticeNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

// A box of kind 6 with a reward's text formatted from a number only.
void RewardBox(const char* utf8Before, int32_t value, const char* utf8After) {
    hall::BoxGbk(6, Gbk(utf8Before) + std::to_string(value) + Gbk(utf8After));
}

// The text cut to `limit` bytes without splitting a double-byte character.
std::string CutGbk(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t at = 0;
    while (at < limit) {
        const size_t step = static_cast<uint8_t>(text[at]) >= 0x81 ? 2 : 1;
        if (at + step > limit) {
            break;
        }
        at += step;
    }
    return text.substr(0, at);
}

}  // namespace

// --- the entrance line ------------------------------------------------------------------------

void CStateCommunityHall::Announce(const CPlayerInfo& local) {
    if (g_pPlayerInfoMgr == nullptr) {
        return;
    }
    CPlayerInfoMgr& players = *g_pPlayerInfoMgr;
    const uint32_t  now     = HallNoticeNow();
    const bool      rested  = players.m_hasAnnounced == 0 ||
                        ClockElapsed(players.m_lastAnnounceMs, now) > ANNOUNCE_INTERVAL_MS;
    if (rested && players.m_announceAllowed != 0 && m_announcePending != 0) {
        const std::string nickname(TextOf(local.nickname));
        const std::optional<EntranceLine> line =
            MakeEntranceLine(HALL_TIERS, local.level80Points, nickname);
        if (line && g_pChatSysMgr != nullptr && m_allChat != nullptr) {
            // The chat manager is not bound to the page: its current list is the all list.
            g_pChatSysMgr->AppendLine(m_allChat.get(), line->text, line->colour, nickname.c_str(),
                                      line->bold);
            players.m_hasAnnounced   = 1;
            players.m_lastAnnounceMs = now;
        }
    }
    m_announcePending = 0;  // once per screen binding, written or not
}

void CStateCommunityHall::AnnounceVisitor(const CPlayerInfo& visitor) {
    const std::string nickname(TextOf(visitor.nickname));
    const std::optional<EntranceLine> line =
        MakeEntranceLine(VISITOR_TIERS, visitor.level80Points, nickname);
    if (line && g_pChatSysMgr != nullptr && m_allChat != nullptr) {
        g_pChatSysMgr->AppendLine(m_allChat.get(), line->text, line->colour, nickname.c_str(),
                                  line->bold);
    }
}

// --- the end of the own item list -------------------------------------------------------------

// An open box holds the notices back too: a reward's box replaced by the mail prompt before it
// could be read would be a reward the player never hears of. The notice waits for the next list.
bool CStateCommunityHall::AnyDialogHoldsPrompt() const {
    for (const auto& dialog : m_dialogs) {
        if (dialog != nullptr) {
            return true;
        }
    }
    return (IState::States() != nullptr && IState::States()->GetPopup(0) != nullptr) ||
           (UI() != nullptr && UI()->GetMessageBox() != nullptr);
}

void CStateCommunityHall::ShowMailButtons(bool flash) {
    hall::Show("NotesButtonFlash", flash);
    hall::Enable("NotesButtonFlash", flash);
    hall::Show("NotesButton", !flash);
    hall::Enable("NotesButton", !flash);
}

void CStateCommunityHall::RunItemListNotices() {
    if (AnyDialogHoldsPrompt()) {
        return;
    }
    if (m_levelReward >= 0) {
        ShowMailButtons(true);
        RewardBox("恭喜您，您的等级达到", m_levelReward,
                  "级，我们已将您的奖品通过短信发送给您，请注意查收！");
        m_levelReward = -1;
        return;
    }
    if (m_onlineReward >= 0) {
        ShowMailButtons(true);
        RewardBox("恭喜您，您的在线时长超过", m_onlineReward,
                  "分钟，我们已将您的奖品通过短信发送给您，请注意查收！");
        m_onlineReward = -1;
        return;
    }
    // The wedding area and its dialogs keep a new mail for later; the buttons still settle.
    if (m_newMail != 0 &&
        (m_page == 2 || m_page == HALL_PAGE_INTIMATE || m_page == HALL_PAGE_MARRIAGE)) {
        return;
    }
    ShowMailButtons(m_newMail != 0);
    if (m_newMail == 0 || GetDialog(HallDialog::Mail) != nullptr) {
        return;
    }
    AskUnasked<CStateCommunityHall>(m_alive, CUnaskedDialogs::Kind::NewMail, 6,
                                    Gbk("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"),
                                    nullptr, &CStateCommunityHall::OnMailDialogRequest);
}

// --- the music title and the family items -----------------------------------------------------

void CStateCommunityHall::UpdateMusicTitle() {
    MusicBanner banner = FindMusicBanner();
    banner.slide       = m_lobbyEffects[8];  // the lobby page's own tranwin52
    ::UpdateMusicTitle(m_musicShown, HallNoticeNow(), banner);
}

void CStateCommunityHall::ShowFamilyItemsNotice() {
    std::string text = Gbk("你的家族已开启家族道具：") + "\n\n";
    const std::vector<std::string> rows =
        g_pFamilyMgr != nullptr ? g_pFamilyMgr->GetShopItemNames() : std::vector<std::string>{};
    for (const int32_t number : m_familyItems) {
        const int32_t row = number - FAMILY_ITEM_BASE;
        if (row < 0 || static_cast<size_t>(row) >= rows.size()) {
            continue;  // not a row of the family shop
        }
        text += Gbk("【") + rows[static_cast<size_t>(row)] + Gbk("】") + "\n";
    }
    hall::BoxGbk(1, text);
}

// --- 2074, 2076, 2118 -------------------------------------------------------------------------

void CStateCommunityHall::OnRewardAck(CMsg& msg, int32_t& reward) {
    m_lastRoute   = msg.GetID() == MSG_LEVEL_PRIZE ? "OnLevelRewardAck" : "OnOnlineRewardAck";
    int32_t value = 0;
    msg.ReadData(&value, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("reward %u is short; ignored", msg.GetID());
        return;
    }
    reward = value;
}

void CStateCommunityHall::OnSettingTextsAck(CMsg& msg) {
    m_lastRoute  = "OnSettingTextsAck";
    uint8_t kind = 0;
    std::string first, second;
    MsgReadByte(msg, kind);
    msg >> first >> second;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("settings texts %u are short; ignored", msg.GetID());
        return;
    }
    if (g_pGameConfig == nullptr) {
        return;
    }
    // Texts, never formats: a percent sign is kept as it came.
    g_pGameConfig->m_flowerEventValue = SETTINGS_PLAY_KIND;
    g_pGameConfig->m_eventText1       = CutGbk(first, SETTING_TEXT_MAX);
    g_pGameConfig->m_eventText2       = CutGbk(second, SETTING_TEXT_MAX);
}

// --- the world boss ---------------------------------------------------------------------------

void CStateCommunityHall::OnBossValuesAck(CMsg& msg) {
    m_lastRoute       = "OnBossValuesAck";
    int32_t values[2] = {};
    msg.ReadData(values, sizeof values);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("boss values %u are short; ignored", msg.GetID());
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_boss.value1 = values[0];
        g_pPlayerInfoMgr->m_boss.value2 = values[1];
    }
}

void CStateCommunityHall::OnBossValue2Ack(CMsg& msg) {
    m_lastRoute   = "OnBossValue2Ack";
    int32_t value = 0;
    msg.ReadData(&value, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("boss value %u is short; ignored", msg.GetID());
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_boss.value2 = value;
    }
}

void CStateCommunityHall::OnBossStateAck(CMsg& msg) {
    m_lastRoute       = "OnBossStateAck";
    int32_t values[3] = {};
    msg.ReadData(values, sizeof values);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("boss state %u is short; ignored", msg.GetID());
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetBossState(values[0], values[1], values[2], HallNoticeNow());
    }
    // One notice at a time: a second announcement replaces the first.
    OpenDialog(HallDialog::SecondBossNotice, std::make_unique<CTheBossDlg>());
}

// --- 6001, 7590 -------------------------------------------------------------------------------

void CStateCommunityHall::OnMailListAck(CMsg& msg) {
    m_lastRoute                      = "OnMailListAck";
    const std::optional<bool> unread = PutMailList(msg);
    if (!unread) {
        return;
    }
    if (*unread) {
        m_newMail = 1;
    }
    if (m_firstMailPending != 0) {
        // The first list after entering also asks for the own item lists.
        m_firstMailPending  = 0;
        const int32_t first = 0;
        CMsg          items(MSG_ITEM_LIST_NEXT);
        items.WriteData(&first, 4);
        hall::Send(items);
        items.ID(MSG_ITEM_LIST_MORE);  // a new body under the new id
        items.WriteData(&first, 4);
        hall::Send(items);
    }
}

void CStateCommunityHall::OnFamilyItemsAck(CMsg& msg) {
    m_lastRoute = "OnFamilyItemsAck";
    // The hall's entry request is answered: the screen takes input again, whatever it says.
    hall::EnableScreen(true);
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("family items %u are short; ignored", msg.GetID());
        return;
    }
    if (code != 0) {
        m_familyItems.clear();
        if (g_pFamilyMgr != nullptr) {
            g_pFamilyMgr->GetItemNumbers().clear();
        }
        return;
    }
    int32_t count = 0;
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 || static_cast<uint64_t>(count) * 4 > msg.GetRemaining()) {
        MRV_LOG_WARNING("family items promise %d numbers in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    if (count > 0) {
        msg.ReadData(numbers.data(), numbers.size() * 4);
    }
    m_familyItems = numbers;
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->GetItemNumbers() = std::move(numbers);
    }
    if (!m_familyItems.empty()) {
        hall::Show("BnBubble", true);
        m_familyItemFlag = 1;
    }
}

// --- binding and buttons ----------------------------------------------------------------------------------

void CStateCommunityHall::BindPanelControls() {
    m_announcePending = 1;
    m_allChat.reset();
    if (auto* const chat = dynamic_cast<Ctl2D::CCtlTextList*>(hall::Find("AllChatList"))) {
        m_allChat = std::make_unique<CChatTextList>(*chat);
    }
    struct PanelButton {
        const char* name;
        void (CStateCommunityHall::*click)();
    };
    const PanelButton BUTTONS[] = {
        {"Pet", &CStateCommunityHall::OnPetButton},
        {"NotesButton", &CStateCommunityHall::OnMailButton},
        {"NotesButtonFlash", &CStateCommunityHall::OnMailButton},
        {"ItemsButton", &CStateCommunityHall::OnItemsButton},
        {"DetailButton", &CStateCommunityHall::OnDetailButton},
        {"help", &CStateCommunityHall::OnHelpButton},
        {"actandprize", &CStateCommunityHall::OnActivityButton},
        {"lobbyBoss", &CStateCommunityHall::OnBossButton},
    };
    for (const PanelButton& b : BUTTONS) {
        if (Ctl2D::CCtlEventSink* const button = hall::Find(b.name)) {
            BindClick(button, b.click);
        }
    }
}

void CStateCommunityHall::OnMailButton() {
    OpenMail("");
}

void CStateCommunityHall::OpenMail(const std::string& recipient) {
    auto mail = std::make_unique<CMailDlg>();
    mail->SetRecipient(recipient.c_str());
    OpenDialog(HallDialog::Mail, std::move(mail));
}

void CStateCommunityHall::OnMailClosed() {
    // The mailbox marks what it showed read; the button flashes while anything is left unread.
    bool unread = false;
    if (g_pMailCache != nullptr) {
        CMailCache::Iterator it;
        for (const MailRecord* mail = g_pMailCache->First(it); mail != nullptr && !unread;
             mail                   = g_pMailCache->Next(it)) {
            unread = mail->isRead == 0;
        }
    }
    m_newMail = unread ? 1 : 0;
    ShowMailButtons(unread);
}

void CStateCommunityHall::OnMailDialogRequest(int32_t answer) {
    if (answer == NOTICE_YES) {
        OnMailButton();
    }
}

void CStateCommunityHall::OnItemsButton() {
    OpenDialog(HallDialog::Item, std::make_unique<CItemDlg>());
}

void CStateCommunityHall::OnDetailButton() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    OpenDialog(HallDialog::PlayerInformation,
               std::make_unique<CPlayerInformationDlg>(std::string(TextOf(local->nickname)),
                                                       local->gender));
}

void CStateCommunityHall::OnActivityButton() {
    hall::SendEmpty(MSG_ACT_PROGRESS_REQUEST);
    hall::SendEmpty(MSG_ACT_PLAY_COUNT_REQUEST);
    OpenDialog(HallDialog::Activity, std::make_unique<CActDlg>());
}

void CStateCommunityHall::OpenExchangeAwardDialog() {
    OpenDialog(HallDialog::AwardExchange, std::make_unique<CExchangeAwardDlg>());
}

void CStateCommunityHall::OnBossButton() {
    hall::SendEmpty(MSG_BOSS_NOTICE_REQUEST);
}

void CStateCommunityHall::OnRightsGameButton() {
    OpenDialog(HallDialog::RightsGame, std::make_unique<CRightsGameDlg>());
}

void CStateCommunityHall::OnTreasureHouseButton() {
    OpenDialog(HallDialog::TreasureHouse, std::make_unique<CTreasureHouseDlg>());
}

void CStateCommunityHall::OnPiecesButton() {
    OpenDialog(HallDialog::Pieces, std::make_unique<CPiecesDlg>());
}

void CStateCommunityHall::OnRainbowButton() {
    // Its reply opens the rainbow task dialog.
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_RAINBOW_REQUEST), 0);
    }
}

void CStateCommunityHall::OnWebShopButton() {
    Ctl2D::CCtlWebBrowse::OpenOwnPage(m_webLaunch.url);
}

void CStateCommunityHall::OnShopButton() {
    m_nextState = STATE_SHOP;
    Leave();
    hall::Box(0, "");
    hall::Fade();
}

void CStateCommunityHall::OnMyHouseEntry() {
    m_nextState = STATE_MY_HOUSE_ID;
    Leave();
    hall::Box(0, "");
    hall::Fade();
}

// The lobby page's doors close the page on their way out, each with its own sound.
void CStateCommunityHall::LeaveLobbyByDoor(int32_t next, int32_t sound) {
    m_nextState = next;
    Leave();
    hall::Box(0, "");
    RunLobbyClosingEffects();
    hall::PlaySE(sound);
    hall::Fade();
}

void CStateCommunityHall::OnMyHouseButton() {
    constexpr int32_t SOUND_HOUSE_DOOR = 3;
    LeaveLobbyByDoor(STATE_MY_HOUSE_ID, SOUND_HOUSE_DOOR);
}

void CStateCommunityHall::OnHelpButton() {
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = 5;
    }
    LeaveLobbyByDoor(STATE_WEB, SOUND_OUT);
}
