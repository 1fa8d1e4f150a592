// Using an item of the inventory's page: a double-click opens one of the item windows, opens a
// web page, or asks the server to use, wear or take off the item (7002, which locks the dialog
// layer until its reply). Cards that vanish when taken off ask first; a couple certificate
// other than the registered one asks before it replaces it.

#include "2DControl/CtlWebBrowse.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/SettingsStore.h"

using namespace itemdlg;

namespace {

constexpr int32_t ITEM_EVENT_GIFT     = 101115;
constexpr int32_t ITEM_LUCKY_BAG      = 100970;
constexpr int32_t ITEM_TRADE_IN       = 101035;
constexpr int32_t ITEM_VOTE_PAGE      = 101240;
constexpr int32_t ITEM_SNOWFLAKE      = 101256;
constexpr int32_t ITEM_WEDDING_CARD   = 100052;
constexpr int32_t ITEM_BIRTHDAY       = 100725;
constexpr int32_t REQUEST_CERTIFICATE = 11;

// The two pages of the settings, opened only for hosts the player listed in `web_hosts`.
constexpr const char* VOTE_PAGE_KEY      = "web_vote";
constexpr const char* EVENT_PAGE_KEY     = "web_pay_event";
constexpr const char* DEFAULT_VOTE_PAGE  = "https://www.example.com/marivo/vote";
constexpr const char* DEFAULT_EVENT_PAGE = "https://www.example.com/marivo/event";

bool IsOneOf(int32_t code, std::initializer_list<int32_t> codes) {
    for (const int32_t c : codes) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

void OpenSettingsPage(const char* key, const char* fallback) {
    CSettingsStore settings;
    settings.Load();
    const std::string address = settings.GetOr(key, fallback);
    if (!Ctl2D::CCtlWebBrowse::IsAllowed(address)) {
        MRV_LOG_WARNING("the page %s is not on a listed host (%s); not opened", address.c_str(),
                        CSettingsStore::KEY_WEB_HOSTS);
        return;
    }
    Ctl2D::CCtlWebBrowse::OpenOwnPage(address);
}

}  // namespace

void CItemDlg::UseItem(int32_t slotIndex) {
    EnableControl("DeleteItem", false);
    PlaySound(SOUND_USE);
    const int64_t        absolute = int64_t{pageStart} + slotIndex;
    const CMyItem* const row =
        slotIndex >= 0 && slotIndex < ITEM_PAGE_ROWS ? RowAt(absolute) : nullptr;
    if (row == nullptr) {
        return;  // a slot the shown list no longer holds
    }
    const int32_t  code = row->code;
    const uint16_t slot = row->slotNo;
    if (code == ITEM_EVENT_GIFT) {
        GameSend(CMsg(MSG_ITEM_EVENT_GIFT), 1);
    }
    if (code >= 300000 && code <= 400000) {
        return;
    }
    if (code == ITEM_LUCKY_BAG) {
        OpenLuckyBagPanel();
        return;
    }
    bool resetSelection = false;
    if (IsOneOf(code, {100050, 100051, 100500, 100501, 100502, 100887, 100888, 100999, 101041,
                       101046, 101175})) {
        OpenBannerWindow(code);
        resetSelection = true;
    } else if (code == ITEM_WEDDING_CARD || code == ITEM_BIRTHDAY) {
        resetSelection = true;
        OpenInvitation(code);
    } else if (IsOneOf(code, {100935, 100936, 100937, 100938, 100942, 100943, 100958, 100959})) {
        ShowTitleList(code);
    } else if (code == ITEM_TRADE_IN) {
        const int32_t first = 0;
        CMsg          reload(MSG_ITEM_LIST_NEXT);
        reload.WriteData(&first, sizeof first);
        GameSend(reload, 1);
        ShowControl("WinItemMain", false);
        ShowControl("WinAvatarBag", true);
        EnableControl("WinAvatarBag", true);
    } else if (code == ITEM_VOTE_PAGE) {
        OpenSettingsPage(VOTE_PAGE_KEY, DEFAULT_VOTE_PAGE);
    } else if (code == 101288 || code == 101289) {
        OpenSettingsPage(EVENT_PAGE_KEY, DEFAULT_EVENT_PAGE);
    } else {
        const CPlayerInfo* const local = LocalPlayerRecord();
        const int32_t            doubleCard =
            local != nullptr ? WornOfCategory(*local, CATEGORY_DOUBLE_POINTS) : ITEM_CODE_EMPTY;
        const int32_t antiKick =
            local != nullptr ? WornOfCategory(*local, CATEGORY_ANTI_KICK) : ITEM_CODE_EMPTY;
        if (ShowHonourTitleList(code)) {
            // a table title card: its list is open
        } else if ((code == doubleCard && !IsPlainDoubleCard(code)) || code == antiKick) {
            m_pendingUseCode = code;
            AskRemoveCard(code, code == antiKick);
        } else if (code == ITEM_SNOWFLAKE) {
            GameSend(CMsg(MSG_SNOWFLAKE_EXCHANGE), 1);
        } else {
            SendUse(code, slot);
        }
    }
    if (code >= 202093 && code <= 202096) {
        m_lotteryFruit = code;
        ShowGrowLottery(code - 202092);
    }
    if (resetSelection) {
        ClearDetail();
        m_selectedRow = -1;
        MarkSelection();
    }
    // The page of the used row; a row on the shown page keeps it.
    const int32_t page = static_cast<int32_t>(absolute / ITEM_PAGE_ROWS);
    pageStart          = page * ITEM_PAGE_ROWS;
    m_page             = page + 1;
}

void CItemDlg::SendUse(int32_t code, uint16_t slot) {
    CMsg msg(MSG_ITEM_USE);
    msg.WriteData(&code, sizeof code);
    GameSend(msg, 1);
    m_pendingUseCode = code;
    m_pendingUseSlot = static_cast<int16_t>(slot);
    if (UI() != nullptr) {
        UI()->EnableDialogLayer(false);  // until the reply
    }
}

void CItemDlg::AskCertificateFirst(int32_t slot) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(Gbk("会替换当前情侣登记证，是否替换"));
    if (UI()->GetMessageBox() != nullptr) {
        UI()->GetMessageBox()->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = GetLife(), this, slot](int32_t answer) {
                if (life.lock() == nullptr || answer != 1) {
                    return;
                }
                UseItem(slot);
                if (g_pDialogRequest != nullptr) {
                    g_pDialogRequest->action = REQUEST_CERTIFICATE;
                }
                Close();
            }));
    }
}

void CItemDlg::OnCabinetHover(int32_t button, uint32_t nowMs) {
    const CMyItem* const row = RowAt(int64_t{pageStart} + button - 1);
    if (row == nullptr) {
        return;
    }
    if (row->code != ITEM_LUCKY_BAG) {
        m_clickedCode = row->code;
        return;
    }
    m_hoverMs = nowMs;
    if (m_clickedCode != ITEM_LUCKY_BAG &&
        static_cast<uint32_t>(nowMs - m_lastBagSoundMs) > BAG_SOUND_MS) {
        PlaySound(SOUND_BAG);
        m_clickedCode    = ITEM_LUCKY_BAG;
        m_lastBagSoundMs = nowMs;
    }
}
