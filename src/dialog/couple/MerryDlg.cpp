// The lovers' dialog: pages, proposals, divorce and ring changes, with the marriage dialog's
// column of the couple results.

#include "dialog/couple/MerryDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "dialog/couple/CoupleDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/social/CoupleTables.h"
#include "gamedata/social/RingNames.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// Six buttons serve seven pages: button i opens page i + 1, so button 3 opens page 4, the
// proposal. Page 0 has no button; OnBack and the callbacks given to the reply helpers lead there.
constexpr int32_t              MERRY_PAGE_BUTTONS = 6;
constexpr int32_t              MERRY_PAGE_PROPOSE = 4;
constexpr int32_t              MERRY_PAGE_DIVORCE = 5;
constexpr int32_t              MERRY_PAGE_CHANGE  = 6;
constexpr const char*          MERRY_FOX_SKELETON = "dance0001_fox.hrc";
constexpr const char*          MERRY_FOX_MESH     = "dance0001_fox.msh";
constexpr int32_t              MERRY_FOX_MOTION   = 26;
constexpr couple::CoupleScreen MERRY_SCREEN{CMerryDlg::PICTURES, CMerryDlg::LAYOUT,
                                            CMerryDlg::PAGES, MERRY_PAGE_BUTTONS,
                                            "the marriage dialog"};

// The dialog takes ring kind 0 to mean no lover. A missing player record gives 0 too, so callers
// can compare the result without a null check.
uint8_t MerryLocalRing() {
    const CPlayerInfo* const local = couple::Local();
    return local != nullptr ? local->ringKind : 0;
}

std::string LocalLover() {
    const CPlayerInfo* const local = couple::Local();
    return local != nullptr ? std::string(TextOf(local->loverName)) : std::string();
}

void ShowMerryFox() {
    couple::ShowFox({"Datas\\avatar.bin", MERRY_FOX_SKELETON, MERRY_FOX_MESH, MERRY_FOX_MOTION},
                    "the marriage dialog");
}

}  // namespace

CMerryDlg::CMerryDlg() {
    SetEffectFlags(true, true, true);
}

CMerryDlg::~CMerryDlg() {
    couple::CloseScreen(*this);
}

void CMerryDlg::Create() {
    // If the screen does not open, nothing below is bound, filled or requested. The callback gets
    // the button's index counted from 0, not a page number.
    if (!couple::OpenScreen(*this, MERRY_SCREEN, [this](int32_t i) { OnPageButton(i); })) {
        return;
    }
    // button3 leads to the proposal, button4 and button5 to divorce and ring change, so one set
    // hides the other. This is just the opening state; RefreshPage sets the three again when it
    // shows page 0.
    if (couple::Local() == nullptr || MerryLocalRing() != 0) {
        couple::Show("button3", false);
    } else {
        couple::Show("button4", false);
        couple::Show("button5", false);
    }
    couple::Bind("back", [this] { OnBack(); });
    couple::Bind("send", [this] { OnSend(); });
    couple::BindFriendList();
    couple::Bind("Ring", [] { couple::Toggle("Ring_List"); });
    couple::Bind("Ring1", [] { couple::Toggle("Ring_List1"); });
    // Both lists show the same owned rings and set the same m_ring; the flag tells OnRingRow which
    // caption to write and which list to close.
    couple::BindRows("Ring_List", [this](int32_t row) { OnRingRow(row, false); });
    couple::BindRows("Ring_List1", [this](int32_t row) { OnRingRow(row, true); });
    couple::Show("Ring_List", false);
    couple::Show("Ring_List1", false);
    couple::BindHallShortcuts(*this);
    if (UI() != nullptr) {
        if (Ctl2D::ICtlEffect* const opening = UI()->FindEffect("tranweddingwin0")) {
            // The effect is stopped whatever its type, but restarted only if it is an alpha blend.
            opening->Stop();
            if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(opening)) {
                fade->Restart();
            }
        }
    }
    // This first fill uses the item list as it stands now. The replies to the item requests sent
    // below run CollectOwnedRings again through OnMsg.
    CollectOwnedRings();
    ShowCurrentRingName();
    couple::Show("quit", false);
    couple::Show("back", false);
    couple::Show("send", false);
    couple::Show("quit1", true);
    if (auto* const address = dynamic_cast<Ctl2D::CCtlEdit*>(couple::Find("EditMailAddress"))) {
        address->SetBold(true);
    }
    if (auto* const vow = dynamic_cast<Ctl2D::CCtlEdit*>(couple::Find("EditMailText"))) {
        vow->SetSingleLine(false);
    }
    couple::SetCaptionText("CoupleNick", LocalLover());
    couple::Enable("CoupleNick", false);
    couple::EnableEdits(false);
    ShowMerryFox();
    FillFriendList();
    CMsg          items(MSG_ITEM_LIST_NEXT);
    const int32_t zero = 0;
    items.WriteData(&zero, 4);
    GameSend(items, 0);
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 0);
    // Names to pick from matter for a proposal, so a player with a ring does not ask for them. The
    // reply refills the list through OnMsg.
    if (MerryLocalRing() == 0) {
        GameSend(CMsg(MSG_FRIEND_LIST_REQUEST), 0);
    }
    couple::StartMusicBanner();
    m_banner = FindMusicBanner();
}

// Rebuilds m_owned from the item list, keeping its order. Row i of either ring list stands for
// m_owned[i], which OnRingRow relies on, so the two must be filled together. Two items of one kind
// get two rows. The choice in m_ring is a kind, not a row, and so outlives a rebuild.
void CMerryDlg::CollectOwnedRings() {
    m_owned.clear();
    if (g_pMyItemList != nullptr) {
        for (const CMyItem& item : g_pMyItemList->items) {
            const int32_t kind = LoverRingKindOfItem(item.code);
            // Kind 0 marks an item that is no lover ring; it must not get a row, as 0 in m_ring
            // means that nothing is chosen.
            if (kind == 0) {
                continue;
            }
            m_owned.push_back({static_cast<uint8_t>(kind), std::string(TextOf(item.name))});
            if (m_owned.size() == MAX_RINGS) {
                break;
            }
        }
    }
    for (const char* name : {"Ring_List", "Ring_List1"}) {
        Ctl2D::CCtlComboButton* const list = couple::Find<Ctl2D::CCtlComboButton>(name);
        if (list == nullptr) {
            continue;
        }
        const auto& rows = list->GetItems();
        // The loop stops at the shorter of the two, so a layout with fewer rows than rings is not
        // indexed past its end.
        for (size_t i = 0; i < m_owned.size() && i < rows.size(); ++i) {
            rows[i]->SetText(m_owned[i].name);
        }
        list->ShowItems(static_cast<uint32_t>(m_owned.size()));
    }
}

void CMerryDlg::ShowCurrentRingName() {
    if (MerryLocalRing() != 0) {
        couple::SetCaptionText("RingNameNow", CoupleRingName(MerryLocalRing()));
    }
}

void CMerryDlg::Update() {
    if (m_refresh != 0) {
        // The flag is cleared before the work, so a page asked for during RefreshPage would still
        // be drawn on the next Update.
        m_refresh = 0;
        RefreshPage();
    }
    UpdateMusicTitle(m_shownTrack, ClockNowMs(), m_banner);
}

// Only notes the page; the controls change on the next Update. Of several calls between two
// updates the last one wins, and message handlers can call this without touching the controls
// themselves.
void CMerryDlg::ShowPage(int32_t page) {
    m_page    = page;
    m_refresh = 1;
}

void CMerryDlg::RefreshPage() {
    const auto buttons = [this](bool back, bool send, bool quit) {
        couple::ShowPage(MERRY_SCREEN, m_page, back, send, quit);
    };
    // Send appears on the three pages OnSend handles. Edit boxes open for the proposal and divorce
    // pages but stay shut for a ring change, whose one input is the ring list.
    switch (m_page) {
        case 1:
        case 2:
        case 3:
            buttons(true, false, true);
            couple::EnableEdits(false);
            break;
        case MERRY_PAGE_PROPOSE:
        case MERRY_PAGE_DIVORCE:
            buttons(true, true, true);
            couple::EnableEdits(true);
            break;
        case MERRY_PAGE_CHANGE:
            buttons(true, true, true);
            couple::EnableEdits(false);
            break;
        default:
            buttons(false, false, false);
            couple::EnableEdits(false);
            if (m_page == 0) {
                // The ring is read anew on each return to page 0, so the buttons follow a player
                // record that has changed since Create.
                const bool single = MerryLocalRing() == 0;
                couple::Show("button3", single);
                couple::Show("button4", !single);
                couple::Show("button5", !single);
                if (!single) {
                    couple::Show("button3", false);
                }
            }
            break;
    }
}

void CMerryDlg::OnPageButton(int32_t button) {
    // Page 6 less 1 is button 5. Without a ring there is nothing to change, so the click ends in a
    // notice and the current page stays.
    if (button == MERRY_PAGE_CHANGE - 1 && MerryLocalRing() == 0) {
        couple::Notice(Gbk("您没有情侣,不能更换戒指"));
        return;
    }
    ShowCurrentRingName();
    ShowPage(button + 1);
}

void CMerryDlg::OnBack() {
    ShowPage(0);
}

void CMerryDlg::OnRingRow(int32_t row, bool change) {
    // Rows without a ring behind them are ignored: with 3 owned rings, rows 0 to 2 count and row 3
    // does nothing.
    if (row < 0 || static_cast<size_t>(row) >= m_owned.size()) {
        return;
    }
    m_ring = m_owned[static_cast<size_t>(row)].kind;
    couple::SetCaptionText(change ? "RingNameChange" : "RingName",
                           m_owned[static_cast<size_t>(row)].name);
    couple::Show(change ? "Ring_List1" : "Ring_List", false);
}

void CMerryDlg::OnSend() {
    switch (m_page) {
        case MERRY_PAGE_PROPOSE: {
            const std::string target = couple::EditText("EditMailAddress");
            if (target.empty()) {
                couple::Notice(Gbk("收件人不能为空"));
                return;
            }
            const std::string vow = couple::EditText("EditMailText");
            // An empty vow is let through; only the name and the ring are required.
            if (m_ring == 0) {
                couple::Notice(Gbk("请选择申请情侣用的对戒"));
                return;
            }
            // The request is built before the question is asked, so what is sent on confirmation
            // is the name, vow and ring of the moment of the click, even if the boxes change
            // meanwhile. The callback reads m_held through this and so must not run after the
            // dialog is gone.
            m_held = CoupleApplyRequest(target, vow, m_ring, COUPLE_KIND_COUPLE);
            couple::Ask(*this, couple::BOX_CONFIRM, Gbk("确定要向") + target + Gbk("申请情侣吗？"),
                        [this](int32_t answer) {
                            if (answer == couple::ANSWER_OK) {
                                GameSend(m_held, 1);
                            }
                        });
            break;
        }
        case MERRY_PAGE_DIVORCE: {
            // The name serves the check and the wording of the question; the break request itself
            // is built without it.
            const std::string lover = LocalLover();
            if (lover.empty()) {
                couple::Notice(Gbk("收件人不能为空"));
                return;
            }
            m_held = CoupleBreakRequest();
            couple::Ask(*this, couple::BOX_CONFIRM, Gbk("确定要向") + lover + Gbk("解除情侣吗？"),
                        [this](int32_t answer) {
                            if (answer == couple::ANSWER_OK) {
                                GameSend(m_held, 1);
                            }
                        });
            break;
        }
        case MERRY_PAGE_CHANGE: {
            if (m_ring == 0) {
                couple::Notice(Gbk("请选择要更换的戒指"));  // nothing to change to yet
                return;
            }
            // Only kinds are compared, so a second ring of the kind already worn is refused as
            // well.
            if (MerryLocalRing() == m_ring) {
                couple::Notice(Gbk("请选择与当前使用的不同的戒指"));
                return;
            }
            // A copy goes into the callback, so picking another row while the question is open
            // does not alter the ring that is asked for.
            const uint8_t ring = m_ring;
            couple::Ask(*this, couple::BOX_CONFIRM, Gbk("确定要换戒指吗？"),
                        [ring](int32_t answer) {
                            if (answer == couple::ANSWER_OK) {
                                GameSend(LoverRingChangeRequest(ring), 0);
                            }
                        });
            break;
        }
        default:
            break;
    }
}

void CMerryDlg::FillFriendList() {
    couple::FillFriendList();
}

void CMerryDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_FRIEND_LIST:
            FillFriendList();
            break;
        case MSG_ITEM_LIST:
            // The list asked for on opening comes page by page, after the dialog may have read
            // one that was still being sent again.
            CollectOwnedRings();
            break;
        case MSG_COUPLE_APPLY_ASK:
            OnApplyAck(*msg);
            break;
        case MSG_COUPLE_BREAK_RESULT:
            OnBreakAck(*msg);
            break;
        case MSG_RING_CHANGE_ASK:
            OnRingChangeAck(*msg);
            break;
        case MSG_COUPLE_NOTE_RESULT:
            OnNoteResult(*msg);
            break;
        default:
            break;
    }
}

void CMerryDlg::OnApplyAck(CMsg& msg) {
    // The callback returns to the main page; since ShowPage only sets a flag, the switch shows on
    // the next Update.
    couple::AnswerApply(msg, CoupleDialog::Marriage, [this] { ShowPage(0); });
}

void CMerryDlg::OnBreakAck(CMsg& msg) {
    // Unlike the other two answers, no callback is passed here, so this handler does not itself
    // change the page.
    couple::AnswerBreak(msg);
}

void CMerryDlg::OnRingChangeAck(CMsg& msg) {
    // m_question is a member and not a local, so it is still there after this handler returns.
    couple::AnswerRingChange(msg, CoupleDialog::Marriage, *this, m_question,
                             [this] { ShowPage(0); });
}

void CMerryDlg::OnNoteResult(CMsg& msg) {
    // Starts as false, so a result counts as unknown unless the reader says otherwise. The notice
    // needs both a true return and known still false; in other cases this handler stays silent.
    bool known = false;
    if (ReadCoupleNoteResult(msg, known) && !known) {
        couple::Notice(Gbk("未知错误。"));
    }
}
