// What the shared house's buttons and menus open: one factory per dialog, the two shortcut menus
// of "StateCommunityHall\PopMenu.xml", the panel toggle, the help window's buttons, the task
// mark's animation and the residents' companion figures.
//
// The one rule: a factory frees the dialog its slot held before the new one takes the slot, so
// a second press never leaves a dialog running unowned; the wardrobe, items and partner pet
// refuse while the own figure sits, and the task dialog opens only while none is open.

#include <algorithm>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlSprite.h"
#include "avatar/BillboardAnim.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/CohabitationDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HousePlayerDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/PackFile.h"

namespace {

// One layout file holds both menus, so each build loads the two together and BuildHouseMenu then
// has to hide the one not asked for.
constexpr const char* HOUSE_MENUS         = "StateCommunityHall\\PopMenu.xml";
constexpr const char* SHORTCUT_MENU       = "Formal_Pop_Menu";
constexpr const char* SHORTCUT_ENTRY      = "Formal_Pop";
// Entries are numbered from 0, so five entries run 0 to 4 and the disabled one is the last. The
// cases in OnShortcutEntry follow the same numbering and must change with it.
constexpr int32_t     SHORTCUT_ENTRIES    = 5;
constexpr int32_t     SHORTCUT_DISABLED   = 4;
constexpr const char* APPLY_MENU          = "Apply_Pop_Menu";
constexpr const char* APPLY_ENTRY         = "Apply_Pop";
constexpr int32_t     APPLY_ENTRIES       = 4;
// The disabled entry lies inside the range here, which is why OnApplyEntry goes from case 1 to
// case 3.
constexpr int32_t     APPLY_DISABLED      = 2;
constexpr float       MENU_X              = 665.0f;
constexpr float       MENU_Y              = 30.0f;
constexpr int32_t     HOUSE_SOUND_PANEL   = 230;
constexpr int32_t     CERTIFICATE_REQUEST = 11;
constexpr uint8_t     SIT_STANDING        = 255;
constexpr uint8_t     SIT_LEAVING         = 254;
// Leave codes of the menu entries.
constexpr int32_t LEAVE_FAMILY_CENTRE = 23;
constexpr int32_t LEAVE_SHORTCUT_2    = 25;
constexpr int32_t LEAVE_WEB_PAGES     = 24;
constexpr int32_t LEAVE_APPLY_0       = 22;
constexpr int32_t LEAVE_APPLY_1       = 21;

}  // namespace

// --- buttons and factories ----------------------------------------------------------------------

void CStateMyCohabitHouse::OnHouseButton(const std::string& name) {
    // Maps control names to openers that take no argument. The two panel buttons share one handler
    // because TogglePanel goes by m_panelMark, not by which of them was pressed.
    const struct {
        const char* button;
        void (CStateMyCohabitHouse::*open)();
    } buttons[] = {
        {"mail", &CStateMyCohabitHouse::OpenMailBoxDlg},
        {"changpianji", &CStateMyCohabitHouse::OpenMusicPlayerDlg},
        {"dianshi", &CStateMyCohabitHouse::OpenTvDlg},
        {"Visit", &CStateMyCohabitHouse::OpenHouseInfoDlg},
        {"xiaowu", &CStateMyCohabitHouse::OpenDecorationDlg},
        {"yigui", &CStateMyCohabitHouse::OpenCabinetDlg},
        {"daoju", &CStateMyCohabitHouse::OpenItemDlg},
        {"chongwu", &CStateMyCohabitHouse::OpenPetInfoDlg},
        {"houserank", &CStateMyCohabitHouse::OpenEventDlg},
        {"housefamily", &CStateMyCohabitHouse::OpenActivityHubDlg},
        {"houseangel", &CStateMyCohabitHouse::OpenShortcutMenu},
        {"housewedding", &CStateMyCohabitHouse::OpenApplyMenu},
        {"uihide", &CStateMyCohabitHouse::TogglePanel},
        {"uidisplay", &CStateMyCohabitHouse::TogglePanel},
    };
    // Handled ahead of the table because RequestLeave needs a leave code and the table's signature
    // has no room for one.
    if (name == "houseexit") {
        RequestLeave(HOUSE_LEAVE_BACK);
        return;
    }
    for (const auto& b : buttons) {
        if (name == b.button) {
            (this->*b.open)();
            return;
        }
    }
    // An unknown name changes nothing but the log, so a button added to the layout does nothing
    // until it gets a row above.
    MRV_LOG_INFO("the shared house has no handler for its \"%s\" button", name.c_str());
}

// Seated on the sofa or lying on the bed; 254 is a figure on its way up, counted as standing.
bool CStateMyCohabitHouse::IsOwnFigureSeated() const {
    // A negative index means there is no own resident to look up, so it is tested before
    // GetResident is called.
    const int32_t            own = LocalResident();
    const CPlayerInfo* const me =
        own >= 0 && g_pHouseRoomData != nullptr ? g_pHouseRoomData->GetResident(own) : nullptr;
    // Without a player record the answer is false, and the guarded dialogs then open as for a
    // standing figure. With a record, a seat of 3 gives true, while 254 and 255 give false.
    return me != nullptr && me->furnitureSeat != SIT_STANDING && me->furnitureSeat != SIT_LEAVING;
}

// The activity hub lives in the state manager's pop-up slot, which frees the one it held.
void CStateMyCohabitHouse::OpenActivityHubDlg() {
    OpenActivityHub();
}

// The button uses the MailBox slot and OpenMailTo the Mail slot, so the two mail dialogs do not
// replace each other. The unread check in StepMail follows the closing of the Mail slot, not of
// this one.
void CStateMyCohabitHouse::OpenMailBoxDlg() {
    OpenDialog(HouseDialog::MailBox, std::make_unique<CMailDlg>());
}

// As in the other factories, the new dialog is an argument of OpenDialog, so its constructor runs
// before OpenDialog touches the slot, while a previous dialog there is still alive.
void CStateMyCohabitHouse::OpenMusicPlayerDlg() {
    OpenDialog(HouseDialog::MusicPlayer, std::make_unique<CHousePlayerDlg>());
}

// StepTelevision drives this slot and, when the closed dialog asked for playback, starts the
// replay and leaves the house.
void CStateMyCohabitHouse::OpenTvDlg() {
    OpenDialog(HouseDialog::Tv, std::make_unique<CHouseTvDlg>());
}

// Built without a name here; StepPlayerInfo fills the same slot with a dialog built for a named
// player, so either one replaces the other.
void CStateMyCohabitHouse::OpenHouseInfoDlg() {
    OpenDialog(HouseDialog::HouseInfo, std::make_unique<CCohabitHouseInfoDlg>());
}

void CStateMyCohabitHouse::OpenDecorationDlg() {
    OpenDialog(HouseDialog::Decoration, std::make_unique<CCohabitationDlg>());
}

void CStateMyCohabitHouse::OpenCabinetDlg() {
    // The refusal is silent: no message and no log. The check sits in this method, not in
    // OpenDialog, so code that fills the slot directly does not pass through it.
    if (!IsOwnFigureSeated()) {
        OpenDialog(HouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>());
    }
}

void CStateMyCohabitHouse::OpenItemDlg() {
    if (!IsOwnFigureSeated()) {
        OpenDialog(HouseDialog::Item, std::make_unique<CItemDlg>());
    }
}

void CStateMyCohabitHouse::OpenPetInfoDlg() {
    if (!IsOwnFigureSeated()) {
        OpenDialog(HouseDialog::PetInfo, std::make_unique<CPetInfoDlg>());
    }
}

void CStateMyCohabitHouse::OpenEventDlg() {
    OpenDialog(HouseDialog::Event, std::make_unique<CEventInquiresDlg>());
}

void CStateMyCohabitHouse::OpenBabyInfoDlg() {
    OpenDialog(HouseDialog::BabyInfo, std::make_unique<CBabyInfoDlg>());
}

void CStateMyCohabitHouse::OpenTaskDlg() {
    // A second call keeps the running dialog and whatever state it holds, where the other
    // factories would replace it. MainStep empties the slot after the dialog closes, and the next
    // call can then open a new one.
    if (GetDialog(HouseDialog::Task) == nullptr) {
        OpenDialog(HouseDialog::Task, std::make_unique<CCohabitTaskDlg>());
    }
}

void CStateMyCohabitHouse::OpenExchangeAwardDlg() {
    OpenDialog(HouseDialog::ExchangeAward, std::make_unique<CExchangeAwardDlg>());
}

// StepCarnival drives this slot, and when the dialog closes the request code decides which
// carnival dialog follows it.
void CStateMyCohabitHouse::OpenCarnieDlg() {
    OpenDialog(HouseDialog::Carnie, std::make_unique<CCarnieDlg>());
}

// The panel opens with the known player's gender, 1 for a player the client has not met.
void CStateMyCohabitHouse::OpenPlayerInfo(const std::string& nick) {
    // A missing manager and an unknown nickname both give null here, so both end in the default
    // gender below.
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(nick) : nullptr;
    m_requestedName = nick;
    OpenDialog(HouseDialog::PlayerInfo,
               std::make_unique<CPlayerInformationDlg>(nick, known != nullptr ? known->gender : 1));
}

void CStateMyCohabitHouse::OpenMailTo(const std::string& nick) {
    auto mail = std::make_unique<CMailDlg>();
    // The recipient must be set before the move in the next statement, which leaves the local
    // pointer empty.
    mail->SetRecipient(nick.c_str());
    OpenDialog(HouseDialog::Mail, std::move(mail));
}

void CStateMyCohabitHouse::OpenCertificateDlg() {
    // The request code is written before the dialog is constructed, so it is already in place when
    // the constructor runs. Without a request object the dialog still opens.
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = CERTIFICATE_REQUEST;
    }
    OpenDialog(HouseDialog::Certificate, std::make_unique<CCertificateDlg>());
}

// --- the two menus ------------------------------------------------------------------------------

namespace {

// Loads the menus, binds the shown one's entries to `sink` with one entry disabled, places it
// and hides the other menu.
template <typename Sink>
bool BuildHouseMenu(const char* menu, const char* other, const char* entry, int32_t entries,
                    int32_t disabled, Sink sink) {
    // Nothing has been touched yet at this point. Each false return tells the caller to leave
    // m_menuKind as it was.
    if (CDialogBase::UI() == nullptr) {
        return false;
    }
    try {
        // The pack object must be declared before CreatePopMenu and in the same block, so that it
        // is alive during the load. It is destroyed when the block ends, also when the load
        // throws.
        const CScopedPack pack("Datas\\UI.bin");
        CDialogBase::UI()->CreatePopMenu(HOUSE_MENUS);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the shared house's menus have no layout: %s", e.what());
        return false;
    }
    for (int32_t i = 0; i < entries; ++i) {
        Ctl2D::CCtlEventSink* const control = CDialogBase::UI()->FindControlIndexed(entry, i);
        // A missing entry is skipped so that the remaining ones still get their handlers. The
        // index stays that of the layout, so later entries keep their meaning.
        if (control == nullptr) {
            continue;
        }
        // Each handler holds its own copy of the sink, and with it the state's this pointer, so an
        // entry must not fire after the state is destroyed.
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [sink](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) { sink(sender); }));
        // With entry 4 disabled, entries 0 to 3 are enabled and 4 is not. Enabled entries are set
        // explicitly too, so the result does not depend on the layout's defaults.
        control->Enable(i != disabled);
    }
    // The cast also gives null for a menu that was not found, in which case the position is left
    // alone.
    if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(hall::Find(menu))) {
        sprite->m_x = MENU_X;
        sprite->m_y = MENU_Y;
    }
    hall::Show(menu, true);
    hall::Enable(menu, true);
    hall::Show(other, false);
    return true;
}

}  // namespace

void CStateMyCohabitHouse::OpenShortcutMenu() {
    if (BuildHouseMenu(SHORTCUT_MENU, APPLY_MENU, SHORTCUT_ENTRY, SHORTCUT_ENTRIES,
                       SHORTCUT_DISABLED,
                       [this](Ctl2D::CCtlEventSink* sender) { OnMenuEntry(sender); })) {
        // Set only after a successful build, because OnMenuEntry relies on it to know which entry
        // name and count to search.
        m_menuKind = 1;
    }
}

void CStateMyCohabitHouse::OpenApplyMenu() {
    if (BuildHouseMenu(APPLY_MENU, SHORTCUT_MENU, APPLY_ENTRY, APPLY_ENTRIES, APPLY_DISABLED,
                       [this](Ctl2D::CCtlEventSink* sender) { OnMenuEntry(sender); })) {
        m_menuKind = 2;
    }
}

// Turns the pressed control back into its entry number by searching the shown menu, then passes
// that number to the menu's own handler. A sender that matches no entry is ignored and the menu
// stays open.
void CStateMyCohabitHouse::OnMenuEntry(Ctl2D::CCtlEventSink* sender) {
    if (UI() == nullptr || sender == nullptr || sender->IsDisabled()) {
        return;
    }
    // A kind other than 1 counts as the apply menu.
    const bool    shortcut = m_menuKind == 1;
    const int32_t entries  = shortcut ? SHORTCUT_ENTRIES : APPLY_ENTRIES;
    for (int32_t i = 0; i < entries; ++i) {
        // The controls are compared by address. For the apply menu a sender found at index 3 leads
        // to OnApplyEntry(3), which opens the carnival dialog.
        if (UI()->FindControlIndexed(shortcut ? SHORTCUT_ENTRY : APPLY_ENTRY, i) == sender) {
            // The menu is put away before the entry acts, so it is already hidden when a dialog
            // opens or a leave begins.
            UI()->HidePopMenu();
            shortcut ? OnShortcutEntry(i) : OnApplyEntry(i);
            return;
        }
    }
}

void CStateMyCohabitHouse::OnShortcutEntry(int32_t entry) {
    // Entry 1 stays in the house and opens a dialog; 0, 2 and 3 leave it with their own codes.
    switch (entry) {
        case 0:
            RequestLeave(LEAVE_FAMILY_CENTRE);
            break;
        case 1:
            OpenExchangeAwardDlg();
            break;
        case 2:
            RequestLeave(LEAVE_SHORTCUT_2);
            break;
        case 3:
            RequestLeave(LEAVE_WEB_PAGES);
            break;
        default:
            break;  // entry 4 is disabled
    }
}

void CStateMyCohabitHouse::OnApplyEntry(int32_t entry) {
    switch (entry) {
        case 0:
            RequestLeave(LEAVE_APPLY_0);
            break;
        case 1:
            RequestLeave(LEAVE_APPLY_1);
            break;
        case 3:
            OpenCarnieDlg();
            break;
        default:
            break;  // entry 2 is disabled
    }
}

// --- screen helpers -----------------------------------------------------------------------------

// The panel slides away or back; the mark flips on every press.
void CStateMyCohabitHouse::TogglePanel() {
    // The mark is read as it stood before the press. From 0 a press shows "uidisplay" and sets 1;
    // the next one shows "uihide" and returns to 0.
    if (m_panelMark != 0) {
        hall::Restart(hall::FindEffect("tranwin12"));
        hall::Restart(hall::FindEffect("tranwin22"));
        hall::Restart(hall::FindEffect("tranwin11"));
        hall::Restart(hall::FindEffect("tranwin21"));
        hall::PlaySE(HOUSE_SOUND_HELP);
        // Visibility and enabling are changed in pairs, so the hidden button is also disabled and
        // its partner takes over the next press.
        hall::Show("uidisplay", false);
        hall::Enable("uidisplay", false);
        hall::Show("uihide", true);
        hall::Enable("uihide", true);
    } else {
        hall::Reset(hall::FindEffect("tranwin12"));
        hall::Reset(hall::FindEffect("tranwin22"));
        hall::PlaySE(HOUSE_SOUND_PANEL);
        hall::Show("uidisplay", true);
        hall::Enable("uidisplay", true);
        hall::Show("uihide", false);
        hall::Enable("uihide", false);
    }
    // The flip must stay last, since the branch above depends on the old value.
    m_panelMark = m_panelMark != 0 ? 0 : 1;
}

// "helpOk" also turns the help off for good: the settings are written at once.
void CStateMyCohabitHouse::OnHelpButton(const std::string& name) {
    // The other help buttons only close the window. Without a configuration "helpOk" does the
    // same.
    if (name == "helpOk" && g_pGameConfig != nullptr) {
        // The flag has to be cleared before the save, or the file would keep the old value.
        g_pGameConfig->SetHelpFlag(CGameConfig::HelpFlag::Hall, 0);
        g_pGameConfig->SaveConfigFile();
    }
    hall::Show("Win_help", false);
}

// Frame 0, 1, 2 and again, one every 150 ms, of the animation the task state chooses.
void CStateMyCohabitHouse::AnimateTaskMark() {
    // Stays -1 for a task state other than 255, 0 or 1, and the mark then keeps the frame it last
    // showed.
    int32_t set = -1;
    switch (m_taskState) {
        case 255:
            set = 0;
            break;
        case 0:
            set = 1;
            break;
        case 1:
            set = 2;
            break;
        default:
            break;
    }
    if (m_taskMark == nullptr || set < 0) {
        return;
    }
    const uint32_t now = Now();
    if (ClockElapsed(m_taskAnimTime, now) < HOUSE_TASK_FRAME_MS) {
        return;
    }
    // The stamp takes the current time and not the old stamp plus 150, so a slow frame delays the
    // animation without a burst to catch up. A step due at 1150 but made at 1170 puts the next one
    // at 1320 or later.
    m_taskAnimTime                      = now;
    const std::vector<TexFrame>& frames = m_taskFrames[static_cast<size_t>(set)];
    if (!frames.empty()) {
        // The counter runs to 2 whatever the set's size, so it can pass the end. With two frames
        // it goes 0, 1, then 2 is pulled back to 0, giving 0, 1, 0, 1.
        if (static_cast<size_t>(m_taskAnimFrame) >= frames.size()) {
            m_taskAnimFrame = 0;  // a set of fewer than three frames
        }
        m_taskMark->SetFrame(frames[static_cast<size_t>(m_taskAnimFrame)]);
    }
    m_taskAnimFrame = (m_taskAnimFrame + 1) % 3;
}

// Only reads the badge data and decides what to show, without touching a control;
// ShowCompanionFigures applies the result.
CompanionPlan PlanCompanionFigures(const CPlayerInfoMgr& players, const std::string& name,
                                   size_t figures) {
    CompanionPlan plan;
    int32_t       worn = 0, progress = 0;
    // Returning before found is set lets the caller tell missing data, which leaves the figures
    // alone, from an empty list, which hides them.
    if (!players.GetBadgeCounts(name, worn, progress)) {
        return plan;
    }
    plan.found      = true;
    // The smaller count bounds the scan: with 5 worn and 3 in progress, indexes 0 to 2 are read.
    const int32_t n = std::min(worn, progress);
    // Special items take no place in the list, but the scan ends once the list is full. With two
    // figures, an ordinary, a special and another ordinary item fill both figures and the special
    // slot.
    for (int32_t i = 0; i < n && plan.shown.size() < figures; ++i) {
        int32_t code = 0, percent = 0;
        // An unreadable badge is skipped without leaving a gap, so the next ordinary item takes
        // the next figure.
        if (!players.GetBadge(name, i, static_cast<int32_t>(BadgeList::Worn), code, percent)) {
            continue;
        }
        if (CPlayerInfoMgr::IsSpecialItemCode(code)) {
            // There is one special place, so a later special item replaces an earlier one.
            plan.special = code;
        } else {
            plan.shown.push_back(code);
        }
    }
    return plan;
}

// A special item goes on the small figure, the others on the companion figures in order.
void CStateMyCohabitHouse::ShowCompanionFigures(const std::string& name, int32_t resident) {
    // The range is checked while the index is still signed, because a negative value cast to
    // size_t would become a huge index.
    if (resident < 0 || resident >= RESIDENTS || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    const CompanionPlan plan = PlanCompanionFigures(*g_pPlayerInfoMgr, name, COMPANION_FIGURES);
    if (!plan.found) {
        return;
    }
    const size_t r = static_cast<size_t>(resident);
    for (size_t k = 0; k < COMPANION_FIGURES; ++k) {
        Ctl2D::CCtlAvtShow* const figure = m_companionShows[r][k];
        if (figure == nullptr) {
            continue;
        }
        // The old contents go first, so a figure hidden now does not bring back an earlier item
        // when it is shown again.
        figure->Clear();
        // An empty view would stand over the head's other marks for nothing.
        figure->Show(k < plan.shown.size());
        if (k < plan.shown.size()) {
            figure->ShowItem(plan.shown[k], 1);
        }
    }
    if (Ctl2D::CCtlAvtShow* const small = m_heads[r].figure; small != nullptr) {
        // Shown or hidden on each successful plan, so a special item that is no longer worn
        // disappears from the head.
        small->Show(plan.special >= 0);
        if (plan.special >= 0) {
            small->ShowItem(plan.special, 1);
        }
    }
}
