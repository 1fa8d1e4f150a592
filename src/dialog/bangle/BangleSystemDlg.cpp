// The workshop's frame: the layout and its bindings, the tabs and pages, the counts that choose
// the first page, and the dispatch of the replies to the page that asked.

#include "dialog/bangle/BangleSystemDlg.h"

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/FeatureDialogLayout.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"

using bangle::Bind;
using bangle::CATALOGUE_SLOT;
using bangle::Check;
using bangle::CloseOwnBox;
using bangle::Counts;
using bangle::Enable;
using bangle::Find;
using bangle::FORGE_FINISH;
using bangle::FORGE_G;
using bangle::FORGE_M;
using bangle::IsVisible;
using bangle::KIND_FINISHED;
using bangle::KIND_RECEIVED;
using bangle::LoadPictures;
using bangle::Notice;
using bangle::ReadCode;
using bangle::ReadCounts;
using bangle::ReadWorkshopBangle;
using bangle::ResultText;
using bangle::SendInts;
using bangle::Show;
using bangle::StyleEngraving;
using bangle::WorkshopBangle;

namespace {

// Builds the workshop window and decides which page is on it. Create loads the layout, ties its
// controls to handlers, shows the page in m_page and asks for the counts; their reply, taken by
// OnCounts, picks the first real page. From then on a tab press sets m_page, ShowPage turns the
// windows to match, and RequestPage resets that page's state and sends its requests. OnMsg hands
// replies out by message id, and where two pages share a reply, by the route that RequestPage
// stored when the page was entered.
constexpr const char* BANGLE_TABS[] = {"commondesign",  "commonShow",    "commonlettering",
                                       "commonforging", "commonpresent", "commonBox"};
// Runs parallel to BANGLE_TABS: entry i is the window of tab i, and both belong to page i + 1.
// Reordering one list without the other, or without the Page enum, opens the wrong window.
constexpr const char* WINDOWS[]     = {"WinBUY",      "WinShow",    "WinLetter",
                                       "WinSmithing", "WinPresent", "WimBox"};
constexpr uint32_t    FRIEND_COLOUR = 0xFFFFFFFF;

}  // namespace

// Now() reads this function; SetClock can replace it, and an empty one makes Now() return 0.
CBangleSystemDlg::CBangleSystemDlg() : m_clock(ClockNowMs) {}

CBangleSystemDlg::~CBangleSystemDlg() {
    CloseOwnBox(m_question);  // it calls this dialog
    m_effect.Reset();
    // The layout is closed only if the UI still exists and the dialog was really created, so a
    // dialog that never got its layout has nothing to undo here.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CBangleSystemDlg::Create() {
    LoadPictures();
    // Without a layout there are no controls to bind, so nothing is bound and no request goes out.
    if (!LoadFeatureDialog(*this, "BangleSystem\\BangleSystem.xml")) {
        return;
    }
    BindFrame();
    BindCraft();
    m_gifts.Bind();
    ShowPage();
    // Sent last, when every control is bound. m_refreshPending starts out true, so the reply to
    // this request chooses the opening page; until then page 0 is on view.
    bangle::SendEmpty(MSG_BANGLE_COUNTS);
}

void CBangleSystemDlg::BindFrame() {
    Show("WinCommon", true);
    Bind("CommonBtnClose", [this] { OnCommonClose(); });
    SetCancelControl(Find("CommonBtnClose"));
    for (int32_t tab = 0; tab < 6; ++tab) {
        // The tab number is captured by value, since the loop variable is gone when the button is
        // pressed. Pages are one higher than tabs because page 0 has no tab: "commonShow" is tab 1
        // and opens PAGE_SHOW, 2.
        Bind(BANGLE_TABS[tab], [this, tab] { OnTab(tab + 1); });
    }

    Bind("BuyBangle", [this] { OnBuyMode(true); });
    Bind("BuyBox", [this] { OnBuyMode(false); });
    for (int32_t slot = 0; slot < static_cast<int32_t>(CATALOGUE_SLOT); ++slot) {
        const std::string box = "BuyStateOn" + std::to_string(slot);
        Check(box, false);
        Enable(box, true);
        Bind(box, [this, slot] { OnSlotClick(slot); });
    }
    Enable("BuyBtnOk", true);
    Bind("BuyBtnOk", [this] { OnBuyClick(); });

    Bind("ShowBACK", [this] { OnShowStep(-1); });
    Bind("ShowNEXT", [this] { OnShowStep(1); });
    Bind("ShowBtnGift", [this] { OnShowList(KIND_RECEIVED); });
    Bind("ShowBtnPresent", [this] { OnShowList(KIND_FINISHED); });
    Bind("commonzBtnBangleU", [this] { OnBangleWear(1); });
    Bind("commonzBtnBangleD", [this] { OnBangleWear(0); });
    Show("ShowTex", true);
    StyleEngraving("ShowTex");
    Show("ShowGiftText", false);
}

void CBangleSystemDlg::OnCommonClose() {
    Show("WinCommon", false);
    Enable("WinCommon", false);
    // Each page window is hidden and disabled along with the frame, whichever page is open, before
    // the dialog itself closes.
    for (const char* window : WINDOWS) {
        Show(window, false);
        Enable(window, false);
    }
    Close();
}

// --- pages

void CBangleSystemDlg::OnTab(int32_t page) {
    // Tabs reach pages 1 to 6 only; page 0 is set by OnCounts alone, when the player owns nothing.
    if (page < PAGE_BUY || page > PAGE_BOX) {
        return;
    }
    // Must come first, as both calls below read m_page.
    m_page = page;
    ShowPage();
    RequestPage();
}

void CBangleSystemDlg::ShowPage() {
    const bool first = m_page == PAGE_FIRST_BUY;
    // Page 0 is the buy page before the player has any bangle: its tab ticked, none to press.
    const int32_t tabOfPage = first ? PAGE_BUY : m_page;
    // Exactly one tab is ticked and one window shown. PAGE_FORGE is 4, so tab 3, "commonforging",
    // is ticked and "WinSmithing" appears.
    for (int32_t tab = 0; tab < 6; ++tab) {
        Enable(BANGLE_TABS[tab], !first);
        Check(BANGLE_TABS[tab], tab + 1 == tabOfPage);
        Show(WINDOWS[tab], tab + 1 == tabOfPage);
    }
    Show("WinCommon", true);
    // The buy page opens on bangles, in step with RequestPage, which sets m_bangleMode and asks
    // for the bangle catalogue.
    if (tabOfPage == PAGE_BUY) {
        Check("BuyBangle", true);
        Check("BuyBox", false);
    }
}

// Indexes and routes are set before the requests they belong to, so that a reply finds the state
// of the page now open. The letter, forge, present and box pages start again at 0; the show page
// keeps its list and index from the last visit.
void CBangleSystemDlg::RequestPage() {
    switch (m_page) {
        case PAGE_FIRST_BUY:
        case PAGE_BUY:
            m_bangleMode = true;
            EmptySlots();
            bangle::SendEmpty(MSG_BANGLE_CATALOGUE);
            break;
        case PAGE_SHOW:
            m_route15013 = ROUTE_LETTER_OR_SHOW;
            // With no finished bangles the step buttons go off at once; OnShownBangle sets them
            // again from the list and index it is showing.
            if (m_counts[1] == 0) {
                Enable("ShowBACK", false);
                Enable("ShowNEXT", false);
            }
            // The counts are asked for ahead of the bangle because OnShownBangle compares
            // m_showIndex with m_counts to decide on the step buttons.
            bangle::SendEmpty(MSG_BANGLE_COUNTS);
            bangle::SendEmpty(MSG_BANGLE_WORN_BOX);
            SendShowRequest();
            bangle::SendEmpty(MSG_BANGLE_GIFTS);
            break;
        case PAGE_LETTER:
            m_letterIndex = 0;
            m_route15009  = ROUTE_LETTER_OR_SHOW;
            SendInts(MSG_BANGLE_WORKSHOP, {0});
            break;
        case PAGE_FORGE:
            m_forgingIndex = 0;
            m_route15009   = ROUTE_FORGE_OR_PRESENT;
            SendInts(MSG_BANGLE_WORKSHOP, {0});
            break;
        case PAGE_PRESENT:
            m_route15013   = ROUTE_FORGE_OR_PRESENT;
            m_presentIndex = 0;
            bangle::SendEmpty(MSG_BANGLE_COUNTS);
            SendInts(MSG_BANGLE_SHOW, {KIND_FINISHED, 0});
            break;
        case PAGE_BOX:
            m_boxFirst = 0;
            m_boxSlot  = 0;
            SendInts(MSG_BANGLE_BOXES, {0});
            break;
        default:
            break;
    }
}

void CBangleSystemDlg::OnCounts(CMsg& msg) {
    const std::optional<Counts> counts = ReadCounts(msg);
    if (!counts) {
        return;
    }
    // A refused request keeps the previous counts. A reply too short to read has already returned
    // above, leaving m_refreshPending set for the next one.
    if (counts->result == 0) {
        m_counts = counts->c;
    }
    // Only the counts that follow the opening and a bought bangle choose the page; later ones
    // (the show and present pages ask too) leave the page the player is on.
    if (m_refreshPending) {
        if (counts->result == 0) {
            // Boxes, m_counts[0], are left out of the sum: counts of 2, 0, 0, 0 still give the
            // first buy page, while 0, 0, 0, 1 give the normal one with its tabs enabled.
            m_page = m_counts[1] + m_counts[2] + m_counts[3] > 0 ? PAGE_BUY : PAGE_FIRST_BUY;
        }
        // Runs even when the result is an error; the page then stays as it was but is still drawn
        // and its data requested.
        ShowPage();
        RequestPage();
        m_refreshPending = false;
    }
}

// --- replies

void CBangleSystemDlg::ShowResult(uint16_t reply, CMsg& msg, int32_t wearFlag) {
    // A reply that is too short shows no notice.
    if (const std::optional<int32_t> code = ReadCode(msg)) {
        Notice(ResultText(reply, *code, wearFlag));
    }
}

void CBangleSystemDlg::OnMsg(CMsg* msg) {
    // Messages that arrive before Create has succeeded or after closing are dropped, since the
    // handlers write to the layout's controls.
    if (msg == nullptr || !IsCreated() || IsClosed()) {
        return;
    }
    msg->Clear();
    const uint16_t id = msg->GetID();
    switch (id) {
        case MSG_BANGLE_BUY_ACK:
        case MSG_BANGLE_BOX_BUY_ACK:
            // Both purchases share a handler, which tells them apart by the message id.
            OnPurchase(*msg);
            break;
        case MSG_BANGLE_GIFTS_ACK:
            m_gifts.OnGifts(*msg);
            break;
        case MSG_BANGLE_GIVE_ACK:
        case MSG_BANGLE_ENGRAVE_ACK:
            ShowResult(id, *msg);
            break;
        case MSG_BANGLE_WORKSHOP_ACK:
            if (m_route15009 == ROUTE_NONE) {
                break;  // no page has asked
            }
            // Read once here, because the letter and forge pages take the same fields. The two
            // handlers of MSG_BANGLE_SHOW_ACK below read the message themselves.
            if (const std::optional<WorkshopBangle> bangle = ReadWorkshopBangle(*msg)) {
                if (m_route15009 == ROUTE_LETTER_OR_SHOW) {
                    OnLetterBangle(*bangle);
                } else {
                    OnForgeBangle(*bangle);
                }
            }
            break;
        case MSG_BANGLE_BOXES_ACK:
            OnBoxPage(*msg);
            break;
        case MSG_BANGLE_SHOW_ACK:
            // With ROUTE_NONE neither branch is taken and the reply is ignored.
            if (m_route15013 == ROUTE_LETTER_OR_SHOW) {
                OnShownBangle(*msg);
            } else if (m_route15013 == ROUTE_FORGE_OR_PRESENT) {
                OnPresentBangle(*msg);
            }
            break;
        case MSG_BANGLE_FORGE_ACK:
            OnForgeResult(*msg);
            break;
        case MSG_BANGLE_WEAR_ACK:
            // The code alone does not say whether a bangle was put on or taken off, so the flag
            // stored by OnBangleWear goes along to choose the text.
            ShowResult(id, *msg, m_bangleWear);
            break;
        case MSG_BANGLE_BOX_WEAR_ACK:
            ShowResult(id, *msg, m_boxWear);
            break;
        case MSG_BANGLE_COUNTS_ACK:
            OnCounts(*msg);
            break;
        case MSG_BANGLE_REWARD_ACK:
            OnRewardResult(*msg);
            break;
        case MSG_BANGLE_CATALOGUE_ACK:
            // The flag comes from the reply's id, not from m_bangleMode, and decides whether the
            // entries are drawn as bangles or as boxes.
            OnCatalogue(*msg, true);
            break;
        case MSG_BANGLE_BOX_CATALOGUE_ACK:
            OnCatalogue(*msg, false);
            break;
        case MSG_BANGLE_WORN_BOX_ACK:
            OnWornBox(*msg);
            break;
        default:
            break;
    }
}

void CBangleSystemDlg::BindCraft() {
    for (const char* label :
         {"LetterTypeTex0", "LetterTypeTex1", "PresentTypeTex0", "PresentTypeTex1"}) {
        StyleEngraving(label);
    }
    static const char* const PHRASES[] = {"LetterBtnText01", "LetterBtnText02", "LetterBtnText03",
                                          "LetterBtnText04"};
    for (int32_t phrase = 0; phrase < 4; ++phrase) {
        Bind(PHRASES[phrase], [this, phrase] { OnPhrase(phrase); });
    }
    Bind("LettersBtnEdit", [this] { OnTakeTypedText(); });
    Bind("LettersBtnOK", [this] { OnEngraveClick(); });
    Bind("LetterBtnNext", [this] { OnLetterStep(1); });
    Bind("LettersBtnBack", [this] { OnLetterStep(-1); });

    // Three buttons share one handler and differ only in the currency they pass.
    Bind("GBtnSmithing", [this] { OnForgeClick(FORGE_G); });
    Bind("MBtnSmithing", [this] { OnForgeClick(FORGE_M); });
    Bind("WBtnSmithing", [this] { OnForgeClick(FORGE_FINISH); });
    Bind("SmithingBtnNext", [this] { OnForgeStep(1); });
    Bind("SmithingBtnBack", [this] { OnForgeStep(-1); });
    Bind("SmithingTypeEnc", [this] { OnRewardWindow(); });
    Show("WinEncouragement", false);
    Bind("EncouragementDraw0", [this] { OnDraw(0); });
    Bind("EncouragementDraw1", [this] { OnDraw(1); });
    Bind("EncouragementClose", [] { Show("WinEncouragement", false); });
    Show("WinHelp", false);
    Bind("SmithingHelp", [] { Show("WinHelp", true); });
    Bind("HelpClose", [] { Show("WinHelp", false); });
    Show("Smithingresult", true);
    // A layout without this control is tolerated: the bar is simply not set up.
    if (auto* const bar = Find<Ctl2D::CCtlProgressBar>("experienceSmithing")) {
        bar->SetRange(0, 100);
        bar->SetPos(0);
    }

    Show("WinPresentFriend", false);
    Bind("PresentBtnFriend", [] { Show("WinPresentFriend", !IsVisible("WinPresentFriend")); });
    Bind("PresentOK", [this] { OnGiveClick(); });
    Bind("PresentBtnNext", [this] { OnPresentStep(1); });
    Bind("PresentBtnBack", [this] { OnPresentStep(-1); });
    if (auto* const list = Find<Ctl2D::CCtlReportList>("Friend_List")) {
        list->DeleteAllItems();
        // The names are copied into rows once, during Create, in the order of GetNames; a later
        // change to the friend list does not reach these rows. Without a friend list the table
        // stays empty.
        if (g_pFriendNameList != nullptr) {
            for (const std::string& name : g_pFriendNameList->GetNames()) {
                const int32_t row = list->AddItem("");
                list->SetItemText(row, 0, name.c_str(), 0, FRIEND_COLOUR);
            }
        }
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnFriendPicked(row); }));
    }

    for (const char* box : {"BoxStateOn0", "BoxStateOn1"}) {
        Check(box, false);
    }
    Bind("BoxStateOn0", [this] { OnBoxSlot(0); });
    Bind("BoxStateOn1", [this] { OnBoxSlot(1); });
    Bind("BoxBtnBoxU", [this] { OnBoxWear(1); });
    Bind("BoxBtnBoxD", [this] { OnBoxWear(0); });
    // Boxes are stepped in twos because a page shows BOX_SLOTS, 2, at a time.
    Bind("BoxBtnNext", [this] { OnBoxStep(2); });
    Bind("BoxBtnBack", [this] { OnBoxStep(-2); });
    // No box page has been read yet, so there is nowhere to step.
    Enable("BoxBtnNext", false);
    Enable("BoxBtnBack", false);
}
