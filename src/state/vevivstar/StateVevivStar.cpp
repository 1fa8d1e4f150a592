// The agency's life: construction, the thirteen picture folders, the screen and its buttons, the
// tables, the eight countdown groups and what their expiries ask for, the shop scene of the
// company level, the ways out and the exit that keeps the company store only for a visit.
// Exit and the destructor clear what they free, so a destructor after Exit frees nothing twice.

#include "state/vevivstar/StateVevivStar.h"

#include <cstdarg>
#include <string>
#include <utility>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/FormatText.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/AcademyDlg.h"
#include "dialog/agency/ApproveDlg.h"
#include "dialog/agency/CustomerDlg.h"
#include "dialog/agency/DailyGradeDlg.h"
#include "dialog/agency/DetectorDlg.h"
#include "dialog/agency/HelpDlg.h"
#include "dialog/agency/ManufactureDlg.h"
#include "dialog/agency/RankDlg.h"
#include "dialog/agency/RecordDlg.h"
#include "dialog/agency/ResearchRoomDlg.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/vevivstar/StateVevivStar_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// Runs the agency screen from its pictures and controls to the switch to the next state.
// Initialize loads the screen, binds the buttons, fills the tables and opens the countdown groups,
// whose expiries send a check message and change nothing here. The buttons' dialogs share
// m_dialog, so opening one closes the last. Leaving takes two steps: StartLeave notes the target
// and starts the fade, and CarryOutLeave asks for the switch once the fade is done. Exit then
// gives back dialog, pictures, scene and countdowns, with m_exited guarding against a second run.
constexpr const char* AGENCY_LAYOUT = "StateVevivStar\\StateVevivStar.xml";
constexpr Vec3        AGENCY_EYE{0.0f, 100.0f, -560.0f};
constexpr Vec3        AGENCY_LOOK{0.0f, 60.0f, 400.0f};

// LoadPics and Exit both walk this list, so a folder added here is loaded and unloaded alike. The
// closing backslash is needed, because the folder test appends "ani.dat" directly.
constexpr const char* AGENCY_PICTURES[] = {
    "StateVevivStar\\",
    "Room\\",
    "VevivStarDialog\\SpeedUpDlg\\",
    "VevivStarDialog\\DetectorDlg\\",
    "VevivStarDialog\\RecordDlg\\",
    "VevivStarDialog\\AcademyDlg\\",
    "VevivStarDialog\\ManufactureDlg\\",
    "VevivStarDialog\\DailyGradeDlg\\",
    "VevivStarDialog\\ResearchRoomDlg\\",
    "VevivStarDialog\\CustomerDlg\\",
    "VevivStarDialog\\RankDlg\\",
    "VevivStarDialog\\HelpDlg\\",
    "VevivStarDialog\\ApproveDlg\\",
};

// Indexed by star row, so order and count must match the rows on the screen. Rows 0 and 1 name
// level 0, and from there each row asks for five levels more, up to 40 in row 9. These are texts
// only; no level is compared here.
constexpr const char* AGENCY_LOCK_TEXTS[CStateVevivStar::STAR_ROWS] = {
    "经济公司0级即可开启",  "经济公司0级即可开启",  "经济公司5级即可开启",  "经济公司10级即可开启",
    "经济公司15级即可开启", "经济公司20级即可开启", "经济公司25级即可开启", "经济公司30级即可开启",
    "经济公司35级即可开启", "经济公司40级即可开启"};

// A folder that comes with another screen must not stop the agency from loading.
bool AgencyHasPictureFolder(const char* folder) {
    // A folder counts as present when its ani.dat opens from the picture pack. The file is closed
    // and the pack selection put back before returning, whatever the answer.
    SetCurrentPack(UI_PICTURE_PACK);
    CPackFile  file;
    const bool found = file.Open(std::string(folder) + "ani.dat");
    file.Close();
    ResetCurrentPack();
    return found;
}

template <class F>
void AgencyOnClick(Ctl2D::CCtlEventSink* control, F&& action) {
    // A control the layout lacks is skipped, so that button simply does nothing.
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [action = std::forward<F>(action)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                // The command event carries a code, and only a click may run the action.
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    action();
                }
            }));
    }
}

template <class F>
void AgencyOnClick(const char* name, F&& action) {
    // The name is looked up now and not at the click, so the screen must be loaded before anything
    // is bound.
    AgencyOnClick(hall::Find(name), std::forward<F>(action));
}

// Null without a UI as well as for a missing control; the callers here accept null.
Ctl2D::CCtlEventSink* AgencyIndexed(const char* name, int32_t n) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlIndexed(name, n) : nullptr;
}

}  // namespace

namespace agency {

std::string FormatNewString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// Gives the shop scene's number, with 0 for "no scene" above LEVEL_MAX. Each ten levels move one
// scene on, and from 40 the last one stays: level 9 gives 55, level 25 gives 57, levels 40 and up
// give 59.
int32_t SceneOfLevel(int32_t level) {
    if (level > LEVEL_MAX) {
        return 0;
    }
    if (level < 10) {
        return 55;
    }
    return 55 + (level >= 40 ? 4 : level / 10);
}

// Without a net handler the message is dropped silently, so callers send without testing first.
void Send(const CMsg& msg, int32_t flag) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void SendEmpty(uint16_t id, int32_t flag) {
    Send(CMsg(id), flag);
}

void SendInt(uint16_t id, int32_t value, int32_t flag) {
    CMsg msg(id);
    // The value goes out as its four raw bytes.
    msg.WriteData(&value, sizeof value);
    Send(msg, flag);
}

void Box(const char* utf8) {
    hall::Box(1, utf8);
}

// The name is an argument, never part of the format.
void BoxFormatted(const char* utf8Format, const std::string& gbkName) {
    // The format is converted to GBK before the search, while the name arrives in GBK and is
    // joined as it is. The second byte of a GBK character is 0x40 or higher, so a '%' found here
    // is a real one. Only the first "%s" is replaced, and without one the name is left out. A name
    // such as "A%d" appears unchanged.
    const std::string format = Gbk(utf8Format);
    const size_t      at     = format.find("%s");
    hall::BoxGbk(1, at == std::string::npos
                        ? format
                        : format.substr(0, at) + gbkName + format.substr(at + 2));
}

}  // namespace agency

// Puts each customer at the start of its own path and takes up the friend page kept in the shared
// data, so the page survives a change of state. LeaveForHall sets that page back to 0.
CStateVevivStar::CStateVevivStar() {
    for (int32_t slot = 0; slot < CUSTOMER_SLOTS; ++slot) {
        m_customers[static_cast<size_t>(slot)].position = agency::PathOf(slot).start;
    }
    if (g_pVevivStarData != nullptr) {
        m_friendPage = g_pVevivStarData->GetFriendPage();
    }
}

CStateVevivStar::~CStateVevivStar() {
    if (m_exited == 0) {
        Exit();  // a state dropped before its exit step still lets go of the scene
    }
}

// Ownership is decided by comparing the company's owner name with the local nickname. With no
// current company or no local player the answer is false.
bool CStateVevivStar::IsOwnAgency() const {
    const CStarCompanyInfo* const company =
        g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
    const CPlayerInfo* const local = LocalPlayerRecord();
    return company != nullptr && local != nullptr && company->owner == TextOf(local->nickname);
}

// The caller has already constructed the new dialog when the old one is destroyed here, so a
// dialog's constructor runs while its predecessor still exists.
void CStateVevivStar::OpenDialog(std::unique_ptr<CDialogBase> dialog) {
    m_dialog.reset();  // the old one goes before the new one takes its place
    m_dialog = std::move(dialog);
}

// The record card may change what the stars wear: the street figures follow when it closes.
void CStateVevivStar::OpenRecordDialog() {
    auto record = std::make_unique<CRecordDlg>();
    // The callback is set before the dialog is opened, so no close can be missed.
    record->SetOnClose([this] { BuildStreetStars(); });
    OpenDialog(std::move(record));
}

void CStateVevivStar::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : AGENCY_PICTURES) {
        if (AgencyHasPictureFolder(folder)) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

// The order matters: the screen is loaded first, because binding, hiding and the lock labels all
// find controls by name. EnterAgency comes last, when tables and countdown groups are ready.
void CStateVevivStar::Initialize() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGM(agency::MUSIC_KIND, 1);
    }
    if (UI() != nullptr) {
        UI()->HidePopMenu();
        UI()->CloseMessageBox();  // the last screen's waiting box
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen(AGENCY_LAYOUT);
        ResetCurrentPack();
        UI()->EnableScreen(true);
        BindControls();
    }
    for (const char* name : {"Win_VevivStarBtnLst2", "Back_btn", "Up_btn", "win3", "win4",
                             "ProduceTipImage", "UpgradeEffect", "Win_HelpStudy"}) {
        hall::Show(name, false);
    }
    // Each row starts out locked: its star parts are hidden and only the lock label is shown.
    for (int32_t row = 0; row < STAR_ROWS; ++row) {
        for (const char* name :
             {"StarName_", "product_", "Progress_", "bg_progress_", "Empty_Label_", "Produce_"}) {
            hall::Show(AgencyIndexed(name, row), false);
        }
        // The cast also yields null for a row the layout lacks, which is then passed over.
        if (auto* const lock = dynamic_cast<Ctl2D::CCtlLabel*>(AgencyIndexed("Lock_Label_", row))) {
            lock->SetText(Gbk(AGENCY_LOCK_TEXTS[row]));
            lock->Show(true);
        }
    }
    m_companyRows = LoadCompanyInfo();
    OpenTimerGroups();
    if (g_pVevivStarData != nullptr) {
        LoadStarDataTables(*g_pVevivStarData);
    }
    m_techGroups = LoadTechnologyEffects();
    for (const char* name : {"Detective_btn", "School_btn", "Develop_btn", "REC_btn"}) {
        // Disabled before EnterAgency, so this cannot undo a state set there.
        hall::Enable(name, false);
    }
    EnterAgency();
}

// Ties the loaded screen's controls to this state. The actions hold `this` and build their dialog
// at the click, so a dialog sees the members as they are at that moment.
void CStateVevivStar::BindControls() {
    AgencyOnClick("Develop_btn", [this] { OpenDialog(std::make_unique<CResearchRoomDlg>()); });
    AgencyOnClick("School_btn", [this] { OpenDialog(std::make_unique<CAcademyDlg>()); });
    AgencyOnClick("Detective_btn", [this] { OpenDialog(std::make_unique<CDetectorDlg>()); });
    AgencyOnClick("Client_btn",
                  [this] { OpenDialog(std::make_unique<CCustomerDlg>(m_customerKinds)); });
    AgencyOnClick("Score_btn", [this] { OpenDialog(std::make_unique<CDailyGradeDlg>()); });
    AgencyOnClick("Record_btn", [this] { OpenRecordDialog(); });
    AgencyOnClick("RecordUp_btn", [this] { OpenRecordDialog(); });
    if (auto* const up = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find("RecordUp_btn"))) {
        up->SetTipText(Gbk("当前有明星已经可以升级"));
    }
    AgencyOnClick("REC_btn", [this] {
        // The second argument is a callback, so the dialog can ask for the missing stock rows when
        // it needs them rather than get a list fixed at opening.
        OpenDialog(std::make_unique<CManufactureDlg>(m_companyRows,
                                                     [this] { return StockRowsMissing(); }));
    });
    AgencyOnClick("Rank_btn", [this] { OpenDialog(std::make_unique<CRankDlg>()); });
    AgencyOnClick("Help_btn", [this] { OpenDialog(std::make_unique<CHelpDlg>()); });
    AgencyOnClick("BuyApprove", [this] { OpenDialog(std::make_unique<CApproveDlg>()); });
    hall::Enable("Shop_btn", false);  // nothing in the agency enables it
    AgencyOnClick("Shop_btn", [this] { LeaveForMall(); });
    AgencyOnClick("Close_btn", [this] { LeaveForHall(); });
    AgencyOnClick("Back_btn", [this] { LeaveForOwn(); });
    AgencyOnClick("Up_btn", [this] { LeaveForUpgrade(); });
    AgencyOnClick("Music_On", [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBGM(agency::MUSIC_KIND, 1);
        }
    });
    AgencyOnClick("Music_Off", [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopBGM();
        }
    });
    AgencyOnClick("Pre_btn", [this] { OnPrevPage(); });
    AgencyOnClick("Next_btn", [this] { OnNextPage(); });
    AgencyOnClick("Friend_btn", [this] { OnFriendButton(); });
    AgencyOnClick("Left_btn", [this] { OnHelpLeft(); });
    AgencyOnClick("Right_btn", [this] { OnHelpRight(); });
    AgencyOnClick("HelpStudy_btn", [this] { OnHelpStudy(); });
    // Picking needs the pointer's position, which the click command does not pass on, so the
    // button-down event is used.
    if (Ctl2D::CCtlEventSink* const pick = hall::Find("shortcut")) {
        pick->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnShopPick(x, y); }));
    }
    for (int32_t slot = 0; slot < FRIEND_SLOTS; ++slot) {
        // The slot is captured by value, because the loop variable is gone when the click comes.
        AgencyOnClick(AgencyIndexed("FriendCheck_", slot), [this, slot] { OnVisit(slot); });
    }
    for (int32_t row = 0; row < STAR_ROWS; ++row) {
        AgencyOnClick(AgencyIndexed("Produce_", row), [this, row] { OnProduce(row); });
    }
}

// --- countdowns ------------------------------------------------------------------------------

void CStateVevivStar::OpenTimerGroups() {
    // Opens all the groups and gives those that must act on expiry a listener. Exit removes the
    // groups again, as the listeners hold `this`.
    if (g_pCountdownMgr == nullptr) {
        return;
    }
    for (int32_t group = 0; group < TIMER_GROUPS; ++group) {
        g_pCountdownMgr->OpenGroup(group);
        if (group == agency::GROUP_SCOUTS) {
            continue;  // the scout report's countdown only shows
        }
        // The group number is captured too, so one handler can serve them all.
        g_pCountdownMgr->AddListener(
            group, NewDelegateFn<const CCountdownKey&>(
                       [this, group](const CCountdownKey& key) { OnTimerExpired(group, key); }));
    }
}

// Turns an expired countdown into a message asking for a check; nothing is finished locally. The
// key's type depends on the group: a name for a study, an owner with a star for a production. A
// key of another type sends nothing.
void CStateVevivStar::OnTimerExpired(int32_t group, const CCountdownKey& key) {
    switch (group) {
        case 0:
        case 1:
        case 2:
            // Groups 0 to 2 share one message, with the group number telling them apart.
            agency::SendInt(MSG_AGENCY_FACILITY_CHECK, group, 0);
            break;
        case agency::GROUP_STUDY:
            if (const auto* const name = std::get_if<std::string>(&key)) {
                CMsg msg(MSG_AGENCY_STUDY_CHECK);
                msg << *name;
                agency::Send(msg, 0);
            }
            break;
        case agency::GROUP_PRODUCE:
            if (const auto* const owner = std::get_if<CCountdownOwnerKey>(&key)) {
                CMsg msg(MSG_AGENCY_PRODUCTION_CHECK);
                msg << owner->owner;
                // Copied into a 32-bit integer so that exactly four bytes are written after the
                // owner.
                const int32_t id = owner->starId;
                msg.WriteData(&id, sizeof id);
                agency::Send(msg, 0);
            }
            break;
        case agency::GROUP_RESEARCH:
            agency::SendEmpty(MSG_AGENCY_RESEARCH_CHECK, 0);
            break;
        case agency::GROUP_STATUS:
            agency::SendEmpty(MSG_AGENCY_SHOP_STATUS_REQUEST, 1);
            break;
        default:
            break;
    }
}

// --- the shop scene ------------------------------------------------------------------------

void CStateVevivStar::ReleaseScene() {
    // Takes the scene apart and can be called with any part missing, as each is tested. Street
    // stars and customers go first, and then model and light are unlinked from their parents
    // before the objects behind them are freed.
    ReleaseStreetStars();
    ReleaseCustomers();
    if (m_scene != nullptr && m_scene->GetSceneModel() != nullptr &&
        m_scene->GetSceneModel()->GetParent() != nullptr) {
        m_scene->GetSceneModel()->GetParent()->RemoveChild(m_scene->GetSceneModel());
    }
    m_scene.reset();
    m_sceneId = 0;
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
    m_light.reset();
    // Only this state's own camera is replaced; if another has become current it is left alone.
    // The test comes before the reset, so the manager does not keep a freed camera.
    if (g_pCameraMgr != nullptr && m_camera != nullptr &&
        g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_camera.reset();
}

// Built for the company on screen: the scene of its level (none above the last level), the
// fixed shop camera and one light.
void CStateVevivStar::BuildShopScene() {
    // Releasing first lets this be called again when another company comes on screen.
    ReleaseScene();
    if (UI() != nullptr) {
        UI()->FadeIn(agency::FADE_MS);
    }
    m_camera = std::make_unique<CCamera>();
    m_camera->InitLookAt(AGENCY_EYE, AGENCY_LOOK);
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(m_camera.get());
        g_pCameraMgr->Update();
    }
    const CStarCompanyInfo* const company =
        g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
    // Zero covers both no company and a level without a scene, and only the second is worth a
    // warning below.
    const int32_t scene = company != nullptr ? agency::SceneOfLevel(company->level) : 0;
    if (scene != 0) {
        m_scene   = std::make_unique<CStageScene>(scene);
        m_sceneId = scene;
        if (g_pSceneMgr != nullptr && m_scene->GetSceneModel() != nullptr) {
            g_pSceneMgr->GetRoot()->AddChild(m_scene->GetSceneModel());  // unlinked at exit
        }
    } else if (company != nullptr) {
        MRV_LOG_WARNING("company level %d has no shop front; the agency shows none",
                        company->level);
    }
    m_light = std::make_unique<CLightNode>();
    m_light->SetDirection({-1.0f, -1.0f, 1.0f});
    m_light->m_diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_light.get());
    }
}

void CStateVevivStar::OnShopPick(int32_t x, int32_t y) {
    if (m_scene == nullptr) {
        return;
    }
    // Starts at -1 so that a pick which leaves the number unset is not taken for object 0.
    int32_t hit = -1;
    if (m_scene->PickHouseObject(x, y, &hit, false) && hit == 0) {
        MRV_LOG_INFO("the shop's counter was picked");
    }
}

// --- leaving -------------------------------------------------------------------------------

void CStateVevivStar::StartLeave(int32_t next, bool emptyBox) {
    if (emptyBox) {
        hall::Box(0, "");
    }
    // Only notes the wish: the state goes on running until CarryOutLeave finds the fade finished.
    m_nextState    = next;
    m_leaving      = 1;
    m_toBackground = 1;
    if (UI() != nullptr) {
        // CarryOutLeave waits for a fade that is both running and done, so without this call the
        // switch would not come.
        UI()->FadeOut(agency::FADE_MS);
    }
}

// Leaves the hall its action code and sets the friend page back to 0, so the next agency state
// starts from the first page.
void CStateVevivStar::LeaveForHall() {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = agency::HALL_CODE;
    }
    if (g_pVevivStarData != nullptr) {
        g_pVevivStarData->SetFriendPage(0);
    }
    StartLeave(agency::TO_HALL, true);
}

// The target is the agency itself, so coming back from a visit passes through the same fade and
// switch as the other ways out.
void CStateVevivStar::LeaveForOwn() {
    StartLeave(agency::TO_AGENCY, true);
}

// The upgrade message goes out before the fade starts, and the agency is then entered anew.
void CStateVevivStar::LeaveForUpgrade() {
    agency::SendInt(MSG_AGENCY_UPGRADE, 3, 0);
    StartLeave(agency::TO_AGENCY, true);
}

// Sets the shared flag for the mall before leaving. Unlike the other ways out, this one shows no
// box.
void CStateVevivStar::LeaveForMall() {
    if (g_pVevivStarData != nullptr) {
        g_pVevivStarData->SetShopForStars(1);
    }
    StartLeave(agency::TO_MALL, false);
}

// Asked for once, in the frame in which the fade has finished.
void CStateVevivStar::CarryOutLeave() {
    if (m_leaving == 0 || m_switchAsked != 0) {
        return;
    }
    // A fade that has not begun does not count as finished, so both tests are needed.
    if (UI() == nullptr || !UI()->IsFading() || !UI()->IsFadeDone()) {
        return;
    }
    // Set before the requests, so later frames return at the top.
    m_switchAsked = 1;
    if (m_toBackground != 0 && IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
}

// --- exit ----------------------------------------------------------------------------------

void CStateVevivStar::Exit() {
    // Reached from the normal exit step and from the destructor; the flag lets only the first call
    // work.
    if (m_exited != 0) {
        return;
    }
    m_exited = 1;
    // The dialog goes before the picture folders are unloaded, as its controls may still show
    // them.
    m_dialog.reset();
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : AGENCY_PICTURES) {
            // The same test as in LoadPics, so a folder skipped on loading is skipped here too.
            if (AgencyHasPictureFolder(folder)) {
                g_pUIPicMgr->UnloadPics(folder);
            }
        }
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetChangeTrack(true);
        g_pSoundMgr->SetMusicStopped(false);
    }
    ReleaseScene();
    if (g_pVevivStarCompany != nullptr) {
        // There are three cases. Not visiting: the store is cleared and the leave message is sent.
        // Visiting with another's company current: the store is kept and nothing is sent, because
        // the visit goes on in the next state. Visiting with the player's own company current: the
        // store is kept, but the leave message is sent.
        const bool visitOn = m_visiting != 0 && !IsOwnAgency();
        if (m_visiting == 0) {
            g_pVevivStarCompany->ClearCompanyStore();
        }
        if (!visitOn) {
            agency::SendEmpty(MSG_AGENCY_LEAVE, 0);
        }
    } else {
        agency::SendEmpty(MSG_AGENCY_LEAVE, 0);
    }
    if (g_pCountdownMgr != nullptr) {
        for (int32_t group = 0; group < TIMER_GROUPS; ++group) {
            g_pCountdownMgr->RemoveGroup(group, CCountdownMgr::Removal::Always);
        }
    }
}
