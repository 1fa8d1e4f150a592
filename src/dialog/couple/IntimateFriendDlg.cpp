// The intimate friends' dialog: pages, proposals, break-ups, ring changes, the couple page and
// the honour badges, with the intimate-friend dialog's column of the couple results.

#include "dialog/couple/IntimateFriendDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/couple/CoupleDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleTables.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

// Runs a paged screen whose buttons, edit boxes and views depend on the current page. ShowPage
// merely notes the page; the next Update calls RefreshPage, which puts the controls in order.
// OnSend builds the request that fits the page and sends it once the player confirms, and OnMsg
// hands the replies to handlers that show a text, fill the views or return to page 0. Whether the
// player has a friend or a ring is read from the local player's record each time it is needed, so
// fresh profile data takes effect without a copy to update.
constexpr int32_t     PAGE_BUTTONS   = 7;
// A page number is one above its button's index: "button3" opens page 4, "button4" page 5,
// "button5" page 6 and "button6" page 7. Page 0 is the first page and has no page button.
constexpr int32_t     PAGE_PROPOSE   = 4;
constexpr int32_t     PAGE_BREAK     = 5;
constexpr int32_t     PAGE_COUPLE    = 6;
constexpr int32_t     PAGE_CHANGE    = 7;
constexpr const char* FOX_SKELETON   = "1000238_feixing_one_1.hrc";
constexpr const char* FOX_MESH       = "1000238_feixing_one_1.msh";
constexpr int32_t     FOX_MOTION     = 122;
constexpr couple::CoupleScreen SCREEN{CIntimateFriendDlg::PICTURES, CIntimateFriendDlg::LAYOUT,
                                      CIntimateFriendDlg::PAGES, PAGE_BUTTONS,
                                      "the intimate-friend dialog"};
constexpr const char* BADGE_PICKED   = "buttonHonour2.an";
constexpr const char* BADGE_OFFERED  = "buttonHonour1.an";
constexpr int32_t     BUTTON_STATES  = 5;
constexpr const char* COUPLE_VIEWS[] = {"GGAvt0",  "GGAvt1",  "RingAvt",  "GGName0",
                                        "GGName1", "GGPoint", "GGContent"};

// Zero stands for no ring as well as for no record yet, so callers test for 0 before they look up
// a name or an item code.
uint8_t LocalRing() {
    const CPlayerInfo* const local = couple::Local();
    return local != nullptr ? local->bangleKind : 0;
}

// An empty result means no friend, or no record yet; the page buttons and the checks in
// OnPageButton treat both cases as single.
std::string LocalFriend() {
    const CPlayerInfo* const local = couple::Local();
    return local != nullptr ? std::string(TextOf(local->partnerName)) : std::string();
}

bool LocalMale() {
    const CPlayerInfo* const local = couple::Local();
    return local != nullptr && local->gender != 0;
}

// The number is appended, not formatted in: "buttonHonour" with 3 gives "buttonHonour3", and a
// "%d" in the text would stay as it is.
std::string Named(const char* format, int32_t i) {
    return format + std::to_string(i);
}

// "RingNameNow" is kept out of the table because Create shows it again on its own after hiding the
// rest.
void ShowCoupleViews(bool show) {
    for (const char* name : COUPLE_VIEWS) {
        couple::Show(name, show);
    }
    couple::Show("RingNameNow", show);
}

void ShowFox() {
    couple::ShowFox({"Datas\\petavatar.bin", FOX_SKELETON, FOX_MESH, FOX_MOTION},
                    "the intimate-friend dialog");
}

}  // namespace

CIntimateFriendDlg::CIntimateFriendDlg() {
    SetEffectFlags(true, true, true);
}

CIntimateFriendDlg::~CIntimateFriendDlg() {
    couple::CloseScreen(*this);
}

void CIntimateFriendDlg::Create() {
    // A layout that does not load ends Create here, before any handler is bound to a control of
    // this dialog.
    if (!couple::OpenScreen(*this, SCREEN, [this](int32_t i) { OnPageButton(i); })) {
        return;
    }
    // A player with a friend may break up or open the couple page, and one without may propose.
    // RefreshPage applies the same rule on each return to page 0.
    if (LocalFriend().empty()) {
        couple::Show("button4", false);
        couple::Show("button5", false);
    } else {
        couple::Show("button3", false);
    }
    couple::Bind("back", [this] { OnBack(); });
    couple::Bind("closeDlg", [this] { OnBack(); });
    couple::Bind("send", [this] { OnSend(); });
    if (UI() != nullptr) {
        if (auto* const opening =
                dynamic_cast<Ctl2D::CEftAlphaBlend*>(UI()->FindEffect("tranweddingwin0"))) {
            opening->Restart();
        }
    }
    couple::BindHallShortcuts(*this);
    couple::BindFriendList();
    couple::BindRows("Ring_List1", [this](int32_t row) { OnHonourRow(row); });
    couple::BindRows("Ring_List2", [this](int32_t row) { OnOwnedRingRow(row); });
    couple::Show("Ring_List1", false);
    couple::Bind("Honour", [] {
        // The couple page stops taking input while the badge panel is open; "buttonHonourcancle"
        // below undoes both steps.
        couple::Enable("merry6", false);
        couple::Show("merryHonour", true);
    });
    couple::Bind("Ring1", [] { couple::Toggle("Ring_List1"); });
    couple::Bind("Ring2", [] {
        couple::Toggle("Ring_List2");
        // Read after the toggle: opening the list hides "send" and "quit", closing it brings them
        // back. OnOwnedRingRow has to show them too, since a pick closes the list without coming
        // through here.
        const bool listHidden = !couple::IsVisible("Ring_List2");
        couple::Show("send", listHidden);
        couple::Show("quit", listHidden);
    });
    ShowFox();
    for (const char* view : {"GGAvt0", "GGAvt1", "RingAvt"}) {
        if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(couple::Find(view))) {
            // This placing lasts for "RingAvt"; the two avatar views get their own offset from
            // ShowAvatar when the couple page is filled.
            show->SetModelOffset(0, 100, 0);
            show->rootScale = 5.0f;
        }
    }
    ShowCoupleViews(false);
    // Has to follow ShowCoupleViews(false), which hides this label along with the others.
    couple::Show("RingNameNow", true);
    couple::SetCaptionText("CoupleNick", LocalFriend());
    couple::Enable("CoupleNick", false);
    couple::StartMusicBanner();
    m_banner = FindMusicBanner();
    // The buttons of page 0 are set directly, so they are right without waiting for a RefreshPage.
    couple::Show("quit", false);
    couple::Show("back", false);
    couple::Show("send", false);
    couple::Show("quit1", true);
    if (auto* const address = dynamic_cast<Ctl2D::CCtlEdit*>(couple::Find("EditMailAddress"))) {
        address->SetBold(true);
    }
    if (auto* const text = dynamic_cast<Ctl2D::CCtlEdit*>(couple::Find("EditMailText"))) {
        text->SetSingleLine(false);
    }
    couple::EnableEdits(false);
    // The friend window is filled when the reply reaches OnMsg, not here.
    GameSend(CMsg(MSG_FRIEND_LIST_REQUEST), 0);
    if (Ctl2D::CCtlComboButton* const honours =
            couple::Find<Ctl2D::CCtlComboButton>("Ring_List1")) {
        const auto& rows = honours->GetItems();
        for (size_t i = 0; i < rows.size() && i < COUPLE_BADGES; ++i) {
            // Badges count from 1 and rows from 0, so row 0 gets badge 1; OnHonourRow adds the
            // same 1 when it sends. The loop also stops at the rows the layout has.
            rows[i]->SetText(CoupleBadgeName(static_cast<int32_t>(i) + 1));
        }
        honours->ShowItems(COUPLE_BADGES);
    }
    ShowRingName("RingNameNow");
    couple::Show("merryHonour", false);
    for (int32_t i = 0; i < COUPLE_BADGES; ++i) {
        couple::Bind(Named("buttonHonour", i), [this, i] { OnBadgeButton(i); });
    }
    couple::Bind("buttonHonourequip", [this] { OnBadgeEquip(true); });
    couple::Bind("buttonHonourUnload", [this] { OnBadgeEquip(false); });
    couple::Bind("buttonHonourcancle", [] {
        couple::Enable("merry6", true);
        couple::Show("merryHonour", false);
    });
    CollectOwnedRings();
}

// Finds rings by comparing each item's code with the codes of kinds 1 to COUPLE_RING_KINDS. Names
// are kept in item order, so an index in m_ownedRings is also the row in "Ring_List2", which
// OnOwnedRingRow and OnSend rely on. Two rings of one kind give two rows.
void CIntimateFriendDlg::CollectOwnedRings() {
    m_ownedRings.clear();
    if (g_pMyItemList != nullptr) {
        for (const CMyItem& item : g_pMyItemList->items) {
            bool ring = false;
            for (int32_t kind = 1; kind <= COUPLE_RING_KINDS; ++kind) {
                ring = ring || IntimateRingItemCode(kind) == item.code;
            }
            if (!ring) {
                continue;
            }
            m_ownedRings.emplace_back(TextOf(item.name));
            // Tested after the add, so the list stops at exactly MAX_RINGS names and later rings
            // in the bag are left out.
            if (m_ownedRings.size() == MAX_RINGS) {
                break;
            }
        }
    }
    if (Ctl2D::CCtlComboButton* const list = couple::Find<Ctl2D::CCtlComboButton>("Ring_List2")) {
        const auto& rows = list->GetItems();
        for (size_t i = 0; i < m_ownedRings.size() && i < rows.size(); ++i) {
            rows[i]->SetText(m_ownedRings[i]);
        }
        list->ShowItems(static_cast<uint32_t>(m_ownedRings.size()));
        list->Show(false);
    }
}

void CIntimateFriendDlg::ShowRingName(const char* label) {
    // Without a ring the label keeps the caption it already has.
    if (LocalRing() != 0) {
        couple::SetCaptionText(label, IntimateRingItemName(LocalRing()));
    }
}

void CIntimateFriendDlg::Update() {
    if (m_refresh != 0) {
        // Cleared before the refresh, so a page change requested while it runs is kept for the
        // next Update.
        m_refresh = 0;
        RefreshPage();
    }
    UpdateMusicTitle(m_shownTrack, ClockNowMs(), m_banner);
}

// Touches no control. If it is called twice before an Update, just the second page is ever drawn.
void CIntimateFriendDlg::ShowPage(int32_t page) {
    m_page    = page;
    m_refresh = 1;
}

void CIntimateFriendDlg::RefreshPage() {
    const auto buttons = [this](bool back, bool send, bool quit) {
        couple::ShowPage(SCREEN, m_page, back, send, quit);
    };
    switch (m_page) {
        case 1:
        case 2:
        case 3:
            buttons(true, false, true);
            couple::EnableEdits(false);
            break;
        case PAGE_PROPOSE:
        case PAGE_BREAK:
        case PAGE_CHANGE:
            // The three pages that send something share one set-up: edit boxes on, "send" visible
            // and the current ring's name shown.
            couple::Show("AvatarFox", true);
            buttons(true, true, true);
            couple::EnableEdits(true);
            ShowRingName("RingNameNow2");
            break;
        case PAGE_COUPLE:
            buttons(true, false, true);
            couple::EnableEdits(false);
            couple::Show("AvatarFox", false);
            ShowCoupleViews(true);
            // Sent on each entry to the couple page. The views are shown at once and get their
            // content when OnCoupleInfoAck runs.
            GameSend(CMsg(MSG_COUPLE_INFO_REQUEST), 0);
            break;
        default:
            buttons(false, false, false);
            couple::EnableEdits(false);
            // A page number without a case of its own gets the first page's buttons, but its views
            // are left as they are.
            if (m_page == 0) {
                couple::Show("AvatarFox", true);
                ShowCoupleViews(false);
                // Read anew on each return, because a proposal or a break-up may have changed the
                // record since Create.
                const bool single = LocalFriend().empty();
                couple::Show("button3", single);
                couple::Show("button4", !single);
                couple::Show("button5", !single);
            }
            break;
    }
}

void CIntimateFriendDlg::OnPageButton(int32_t button) {
    // The constants are pages and the argument is a button, hence the 1 taken off: button 6 is
    // checked as page 7. Without a friend, buttons 5 and 6 end in a notice and the page stays.
    if (LocalFriend().empty() && button == PAGE_CHANGE - 1) {
        couple::Notice(Gbk("您没有情侣,不能更换戒指"));
        return;
    }
    if (LocalFriend().empty() && button == PAGE_COUPLE - 1) {
        couple::Notice(Gbk("您还没有密友,没有密友页面"));
        return;
    }
    ShowRingName("RingNameNow2");
    ShowPage(button + 1);
}

void CIntimateFriendDlg::OnBack() {
    ShowPage(0);
}

void CIntimateFriendDlg::OnOwnedRingRow(int32_t row) {
    // BindRows checks against the rows of the control, this against the rings owned: in a list of
    // ten rows with two rings, row 5 passes there and stops here.
    if (row < 0 || static_cast<size_t>(row) >= m_ownedRings.size()) {
        return;
    }
    m_ownedRow = row;
    couple::SetCaptionText("FingerRingNameChange", m_ownedRings[static_cast<size_t>(row)]);
    couple::Show("Ring_List2", false);
    couple::Show("send", true);
    couple::Show("quit", true);
}

void CIntimateFriendDlg::OnHonourRow(int32_t row) {
    // The captions do not change yet; OnHonourAck sets them from the badge the server returns.
    GameSend(CoupleHonourRequest(static_cast<uint8_t>(row + 1)), 1);
    couple::Show("Ring_List1", false);
}

void CIntimateFriendDlg::OnBadgeButton(int32_t button) {
    for (int32_t i = 0; i < COUPLE_BADGES; ++i) {
        auto* const badge =
            dynamic_cast<Ctl2D::CCtlButton*>(couple::Find(Named("buttonHonour", i)));
        if (badge == nullptr) {
            continue;
        }
        // The picture is set for states 0 to 4, so the badge looks the same whichever state the
        // button is in.
        for (int32_t state = 0; state < BUTTON_STATES; ++state) {
            badge->SetStateAnimation(i == button ? BADGE_PICKED : BADGE_OFFERED, state);
        }
        // The picked badge is disabled and the others enabled, so a second click cannot pick it
        // again and a new pick releases the old one.
        badge->Enable(i != button);
    }
    m_badge = button;
}

void CIntimateFriendDlg::OnBadgeEquip(bool equip) {
    if (m_badge < 0 || m_badge >= COUPLE_BADGES) {
        couple::Notice(Gbk("请先选择一个徽章"));  // no badge code to send yet
        return;
    }
    // m_badge counts from 0, so the third button sends COUPLE_FIRST_BADGE + 2. Putting on and
    // taking off differ just in the flag.
    GameSend(BadgeEquipRequest(COUPLE_FIRST_BADGE + m_badge, equip), 1);
}

void CIntimateFriendDlg::OnSend() {
    switch (m_page) {
        case PAGE_PROPOSE: {
            const std::string target = couple::EditText("EditMailAddress");
            // Built before the question is asked and held in a member: the name the player
            // confirms is the name sent, even if the edit boxes change while the box is open.
            m_held = CoupleApplyRequest(target, couple::EditText("EditMailText"), 0,
                                        COUPLE_KIND_INTIMATE);
            couple::Ask(*this, couple::BOX_CONFIRM, Gbk("确定要向") + target + Gbk("申请密友吗？"),
                        [this](int32_t answer) {
                            if (answer == couple::ANSWER_OK) {
                                GameSend(m_held, 1);
                            }
                        });
            break;
        }
        case PAGE_BREAK:
            m_held = CoupleBreakRequest();
            couple::Ask(*this, couple::BOX_CONFIRM,
                        Gbk("确定要和") + LocalFriend() + Gbk("解除密友吗？"),
                        [this](int32_t answer) {
                            if (answer == couple::ANSWER_OK) {
                                GameSend(m_held, 1);
                            }
                        });
            break;
        case PAGE_CHANGE: {
            if (m_ownedRow < 0 || static_cast<size_t>(m_ownedRow) >= m_ownedRings.size()) {
                couple::Notice(Gbk("请选择要更换的戒指"));  // nothing picked yet
                return;
            }
            // The list holds names, so the kind is found back from the picked name; 0 means the
            // name matches no kind, and nothing is asked or sent.
            const int32_t kind =
                IntimateRingKindOfName(m_ownedRings[static_cast<size_t>(m_ownedRow)]);
            if (kind == 0) {
                return;
            }
            // Changing to the kind already worn ends in a notice. With ring 2 on, a picked ring of
            // kind 2 stops here, while kind 3 goes on to the question.
            if (kind == LocalRing()) {
                couple::Notice(Gbk("请选择与当前使用的不同的戒指"));
                return;
            }
            // The kind is fixed when the question opens, but the name is read from the label when
            // the answer comes; a missing label sends an empty name.
            couple::Ask(
                *this, couple::BOX_CONFIRM, Gbk("确定要换戒指吗？"), [kind](int32_t answer) {
                    if (answer == couple::ANSWER_OK) {
                        const auto* const label =
                            couple::Find<Ctl2D::CCtlLabel>("FingerRingNameChange");
                        GameSend(
                            IntimateRingChangeRequest(static_cast<uint8_t>(kind),
                                                      label != nullptr ? label->GetText() : ""),
                            0);
                    }
                });
            break;
        }
        default:
            break;
    }
}

void CIntimateFriendDlg::FillFriendList() {
    couple::FillFriendList();
}

void CIntimateFriendDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_FRIEND_LIST:
            FillFriendList();
            break;
        // This id brings results as well as the other side's proposal; AnswerApply tells them
        // apart by the code and leaves the proposal alone.
        case MSG_COUPLE_APPLY_ASK:
            OnApplyAck(*msg);
            break;
        case MSG_COUPLE_BREAK_RESULT:
            OnBreakAck(*msg);
            break;
        case MSG_RING_CHANGE_ASK:
            OnRingChangeAck(*msg);
            break;
        case MSG_COUPLE_INFO:
            OnCoupleInfoAck(*msg);
            break;
        case MSG_COUPLE_HONOUR_RESULT:
            OnHonourAck(*msg);
            break;
        case MSG_BADGE_EQUIPPED:
            OnBadgeEquipAck(*msg);
            break;
        default:
            break;
    }
}

void CIntimateFriendDlg::OnApplyAck(CMsg& msg) {
    couple::AnswerApply(msg, CoupleDialog::Intimate, [this] { ShowPage(0); });
}

void CIntimateFriendDlg::OnBreakAck(CMsg& msg) {
    couple::AnswerBreak(msg);
}

void CIntimateFriendDlg::OnRingChangeAck(CMsg& msg) {
    // m_question is handed over by reference and read again when the player answers, so it has to
    // live as long as the dialog.
    couple::AnswerRingChange(msg, CoupleDialog::Intimate, *this, m_question,
                             [this] { ShowPage(0); });
}

void CIntimateFriendDlg::OnCoupleInfoAck(CMsg& msg) {
    CoupleInfo info;
    if (!ReadCoupleInfo(msg, info) || info.code != 0) {
        return;
    }
    if (Ctl2D::CCtlComboButton* const honours =
            couple::Find<Ctl2D::CCtlComboButton>("Ring_List1")) {
        // Narrows the badge list, which Create opened in full, to the rows the couple's level
        // allows.
        honours->ShowItems(static_cast<uint32_t>(CoupleHonourRows(info.level)));
    }
    // A badge outside 1 to COUPLE_BADGES, such as 0, has no name to show, so both captions stay as
    // they were.
    if (info.badge >= 1 && info.badge <= COUPLE_BADGES) {
        couple::SetCaptionText("RingNameChange", CoupleBadgeName(info.badge));
        couple::SetCaptionText("RingNameChange1", CoupleBadgeName(info.badge));
    }
    if (const CPlayerInfo* const local = couple::Local()) {
        couple::ShowAvatar("GGAvt0", *local);
        couple::SetCaptionText("GGName0", std::string(TextOf(local->nickname)));
    }
    // Replaces the ring name that Create put in this label.
    couple::SetCaptionText("RingNameNow", std::to_string(info.value));
    couple::SetCaptionText("GGContent", info.vow);
    {
        // The partner comes as a short description, so a temporary player record is dressed from
        // it for ShowAvatar, which reads it during the call; the block ends its life right after.
        CPlayerInfo partner;
        DressCouplePerson(info.partner, partner);
        couple::ShowAvatar("GGAvt1", partner);
    }
    couple::SetCaptionText("GGName1", info.partner.nickname);
    m_star = CoupleStarPicture(info.level);
    // The star picture is swapped for the level's frames just when the control, its background and
    // the picture manager are there; the pack has to be open while the frames are fetched.
    if (auto* const stars = dynamic_cast<Ctl2D::CCtlStatic*>(couple::Find("GGPoint"));
        stars != nullptr && stars->GetBackground() != nullptr && g_pUIPicMgr != nullptr) {
        const CScopedPack     pack("Datas\\UI.bin");
        std::vector<TexFrame> frames;
        g_pUIPicMgr->GetAnim(m_star, &frames);
        stars->GetBackground()->SetFrames(frames);
    }
    // The ring is the local player's own from the record, not one from the reply, and its model
    // follows the local gender. Without a ring the view is left untouched.
    if (LocalRing() != 0) {
        if (auto* const ring = dynamic_cast<Ctl2D::CCtlAvtShow*>(couple::Find("RingAvt"))) {
            try {
                const CScopedPack pack("Datas\\Avatar.bin");
                ring->ShowItem(IntimateRingItemCode(LocalRing()), LocalMale() ? 1 : 0);
            } catch (const CMrvException& e) {
                MRV_LOG_WARNING("the couple page shows no ring: %s", e.what());
            }
        }
    }
}

void CIntimateFriendDlg::OnHonourAck(CMsg& msg) {
    CoupleHonourAck ack;
    if (!ReadCoupleHonourAck(msg, ack)) {
        return;
    }
    if (ack.code != 0) {
        couple::Notice(CoupleHonourAckText(ack.code));
        return;
    }
    const std::string& name = CoupleBadgeName(ack.badge);
    // A badge number without a name leaves the old captions standing.
    if (!name.empty()) {
        couple::SetCaptionText("RingNameChange", name);
        couple::SetCaptionText("RingNameChange1", name);
    }
}

void CIntimateFriendDlg::OnBadgeEquipAck(CMsg& msg) {
    BadgeEquipAck ack;
    if (!ReadBadgeEquipAck(msg, ack)) {
        return;
    }
    couple::Notice(BadgeEquipAckText(ack));
    const CPlayerInfo* const local = couple::Local();
    // The equipped badge is not written into the local record here; after a success the record is
    // requested again by the player's own nickname.
    if (ack.code == 0 && local != nullptr && g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->RequestPlayerInfo(TextOf(local->nickname));
    }
}
