// The hall's screen: the named controls and effects of its layout, looked up and bound to the
// hall's work. The area part runs in Initialize, the lobby page's part in LoadLobbyInterface.
// Controls the hall may do without are skipped with a log line; the room cards are required.

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

// The channel colour goes on the channel label in BindLobbyControls, the community colour on the
// CommunityName label in BindHallEffects. The limited kind is compared with the room data's
// channel kind; on such a channel the lobby menu buttons and the frames of the room cards are
// bound as usual but disabled.
constexpr uint32_t HALL_CHANNEL_COLOUR       = 0xFF1263A1;
constexpr uint32_t HALL_COMMUNITY_COLOUR     = 0xFF5CB1B9;
constexpr uint16_t HALL_CHANNEL_KIND_LIMITED = 8;

// A control the screen is expected to hold: a missing one is logged and its work skipped.
Ctl2D::CCtlEventSink* Expected(const std::string& name) {
    // The result is handed back even when it is null, so a caller that dereferences it has to test
    // it first. The log line is the only thing this adds to hall::Find; use hall::Find directly
    // where absence is normal.
    Ctl2D::CCtlEventSink* const control = hall::Find(name);
    if (control == nullptr) {
        MRV_LOG_WARNING("the hall's screen has no control %s; its part is skipped", name.c_str());
    }
    return control;
}

void SetButtonSounds(const std::string& name, bool hover, bool click) {
    // A dynamic_cast of null gives null, so a missing control and a control of another class both
    // fall through here without a word. Both sounds are set on each call: there is no way to leave
    // one of them as the layout has it.
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(name))) {
        button->SetHoverSoundOn(hover);
        button->SetClickSoundOn(click);
    }
}

void SetControlTip(Ctl2D::CCtlEventSink* control, const char* utf8) {
    // Only the control may be null. The text goes to Gbk untested, so callers with an optional tip
    // either pass an empty string or skip the call.
    if (control != nullptr) {
        control->SetTipText(Gbk(utf8));
    }
}

bool IsLimitedChannel() {
    // Without room data the channel counts as unlimited, so the lobby's buttons and cards stay
    // enabled.
    return g_pRoomData != nullptr && g_pRoomData->m_channelKind == HALL_CHANNEL_KIND_LIMITED;
}

}  // namespace

// --- the area part ----------------------------------------------------------------------------

void CStateCommunityHall::BindClick(Ctl2D::CCtlEventSink* button,
                                    void (CStateCommunityHall::*click)()) {
    // The button is dereferenced at once, so callers look it up and test it first. The lambda
    // keeps the member pointer by value, so a row of a local table can supply it, but it keeps the
    // hall as a plain pointer: the handler must not fire after the hall is gone.
    button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
        [this, click](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*click)(); }));
}

// Puts the square into its starting state: lobby hidden, tips, halos and task marks at rest,
// buttons wired. It must run before BindLobbyControls, which adds its key handler to the
// m_viewSurface stored here.
void CStateCommunityHall::BindAreaControls() {
    hall::Show("lobby", false);
    m_viewSurface = Expected("shortcut");
    if (m_viewSurface != nullptr) {
        m_viewSurface->m_onMouseMove.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { SquareMouseMove(x, y); }));
        m_viewSurface->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { SquareClick(x, y); }));
    }
    // The position in this table is the area number: weddingtips is entry 2, so it lands in
    // m_tipWindows[2] beside the effects tranwin2_0 and tranwin2_1. HALL_AREAS has to stay equal
    // to the number of names; a larger value would leave null entries, and Expected builds a
    // std::string from each.
    const char* const TIPS[HALL_AREAS] = {"ranktips",  "playzonetips", "weddingtips", "shoptips",
                                          "dancetips", "familytips",   "housetips"};
    for (int32_t area = 0; area < HALL_AREAS; ++area) {
        m_tipWindows[static_cast<size_t>(area)] = Expected(TIPS[area]);
        hall::Show(m_tipWindows[static_cast<size_t>(area)], false);
        for (int32_t half = 0; half < 2; ++half) {
            Ctl2D::ICtlEffect* const effect =
                hall::FindEffect(hall::Named("tranwin%d_%d", area, half));
            // The two effects of an area lie side by side in one flat array. Area 3 fills slot 3 *
            // 2 + 0 = 6 with tranwin3_0 and slot 7 with tranwin3_1, so code that plays them has to
            // use the same sum.
            m_tipEffects[static_cast<size_t>(area * 2 + half)] = effect;
            // Only the first effect of each pair reports its end; the second one finishes without
            // calling the hall.
            if (half == 0) {
                if (auto* const e = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
                    // m_onEnd belongs to CCtlEffect and not to the interface that FindEffect
                    // returns, hence the cast. OnHallEffectEnd is shared by the tips, the halos,
                    // the area panels and one lobby effect, so a change to it touches all of
                    // these.
                    e->m_onEnd.Add(NewDelegate(this, &CStateCommunityHall::OnHallEffectEnd));
                }
            }
        }
    }
    for (int32_t area = 0; area < HALL_HALOS; ++area) {
        const auto i  = static_cast<size_t>(area);
        m_haloHide[i] = hall::FindEffect(hall::Named("AlphaGuangyun%dHide", area));
        m_haloShow[i] = hall::FindEffect(hall::Named("AlphaGuangyun%dShow", area));
        // Unlike the tips, both directions of a halo report their end, the hiding one and the
        // showing one.
        for (Ctl2D::ICtlEffect* const effect : {m_haloHide[i], m_haloShow[i]}) {
            if (auto* const e = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
                e->m_onEnd.Add(NewDelegate(this, &CStateCommunityHall::OnHallEffectEnd));
            }
        }
        m_haloWindows[i] = Expected(hall::Named("guangyun%d", area));
        // A halo lights the square: it adds to the scene's colours rather than covering them.
        if (auto* const halo = dynamic_cast<Ctl2D::CCtlWindow*>(m_haloWindows[i])) {
            // With these factors the result is source * alpha + destination. A halo value of 100
            // at half alpha over a scene value of 80 gives 50 + 80 = 130, and a fully transparent
            // pixel leaves the scene as it was.
            halo->m_blendSource = BlendFactor::SrcAlpha;
            halo->m_blendDest   = BlendFactor::One;
        }
        // The effect is rewound and the state number cleared together, so each halo starts with
        // the two in step.
        hall::Reset(m_haloShow[i]);
        m_haloState[i] = 0;
    }
    for (int32_t mark = 0; mark < HALL_TASK_MARKS; ++mark) {
        // Looked up with hall::Find and not Expected, so an absent task mark leaves no warning in
        // the log.
        m_taskMarks[static_cast<size_t>(mark)] = hall::Find(hall::Named("task%d", mark));
        hall::Show(m_taskMarks[static_cast<size_t>(mark)], false);
    }

    struct AreaButton {
        const char* name;
        const char* tip;    // UTF-8; null: none
        int8_t      shown;  // 1 shown, 0 hidden, -1 as the layout has it
        void (CStateCommunityHall::*click)();
    };
    // The loop below applies each row whole. A row marked hidden still gets its tip, click and
    // sounds: hallset, for example, is bound to OnEventInquiryButton and then only needs to be
    // shown. A new row needs a handler that takes no arguments and returns nothing.
    const AreaButton BUTTONS[] = {
        {"hallhouse", "信息咨询", 1, &CStateCommunityHall::OpenInfoMenu},
        {"hallrank", "娱乐场所", 1, &CStateCommunityHall::OpenPlacesMenu},
        {"hallset", "赛事查询", 0, &CStateCommunityHall::OnEventInquiryButton},
        {"hallwedding", "消息盒子", 1, &CStateCommunityHall::GoToWeddingArea},
        {"hallRainbow", "七彩任务", 0, &CStateCommunityHall::OnRainbowButton},
        {"lobbyrightsgame", "权利的游戏", 0, &CStateCommunityHall::OnRightsGameButton},
        {"lobbyTHouse", "藏宝屋", 0, &CStateCommunityHall::OnTreasureHouseButton},
        {"hallexit", "返回", 1, &CStateCommunityHall::OnBack},
        {"shop1", nullptr, 1, &CStateCommunityHall::OnShopButton},
        {"shop2", nullptr, 0, &CStateCommunityHall::OnWebShopButton},
        {"wedding1", nullptr, -1, &CStateCommunityHall::OnWeddingButton},
        {"wedding2", nullptr, -1, &CStateCommunityHall::OnIntimateButton},
        {"MyHouse", nullptr, 1, &CStateCommunityHall::OnMyHouseEntry},
        {"Createhouse", nullptr, 1, &CStateCommunityHall::OnCreateHouseButton},
        {"Intohouse", nullptr, 1, &CStateCommunityHall::OnIntoHouseButton},
        {"BnBubble", nullptr, 0, &CStateCommunityHall::ShowFamilyItemsNotice},
    };
    for (const AreaButton& b : BUTTONS) {
        Ctl2D::CCtlEventSink* const button = hall::Find(b.name);
        if (button == nullptr) {
            continue;  // the area buttons are used only when found
        }
        // A row without a tip sets an empty text here, which replaces whatever tip the control
        // had. The lobby's menu table treats a null tip differently and leaves the control's own.
        SetControlTip(button, b.tip != nullptr ? b.tip : "");
        if (b.shown >= 0) {
            button->Show(b.shown != 0);
        }
        BindClick(button, b.click);
        SetButtonSounds(b.name, true, false);
    }
    // The wedding area's message box button waits for the family items.
    hall::Enable("hallwedding", false);
}

// Sets the opening picture, with hallwin0 on and the three area panels off, then keeps the fades
// in members so that they can be played by pointer without another lookup by name.
void CStateCommunityHall::BindHallEffects() {
    hall::Show("hallwin0", true);
    // The area panels share one place and show only in their areas: the opening fade of an
    // area shows its panel, the end of the closing fade hides it.
    for (const char* panel : {"shopwin", "weddingwin", "housewin"}) {
        hall::Show(panel, false);
    }
    if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("CommunityName"))) {
        name->SetTextColour(HALL_COMMUNITY_COLOUR);
    }
    m_tranHall0    = hall::FindEffect("tranhallwin0_0");
    m_tranHall1    = hall::FindEffect("tranhallwin0_1");
    m_tranShop1    = hall::FindEffect("transhop1");
    m_tranShop2    = hall::FindEffect("transhop2");
    m_tranWedding1 = hall::FindEffect("tranwedding1");
    m_tranWedding2 = hall::FindEffect("tranwedding2");
    m_tranHouse1   = hall::FindEffect("tranhouse1");
    m_tranHouse2   = hall::FindEffect("tranhouse2");
    for (Ctl2D::ICtlEffect* const effect :
         {m_tranShop1, m_tranWedding1, m_tranHouse1, m_tranShop2, m_tranHouse2}) {
        if (auto* const e = dynamic_cast<Ctl2D::CCtlEffect*>(effect)) {
            e->m_onEnd.Add(NewDelegate(this, &CStateCommunityHall::OnHallEffectEnd));
        }
    }
}

// --- the lobby page ---------------------------------------------------------------------------

void CStateCommunityHall::LoadLobbyInterface() {
    // The room cards come second and throw when a control is missing. In that case nothing after
    // them runs: no event request is sent, the options do not open and the pet's speech is not
    // started.
    BindLobbyControls();
    BindRoomCards();
    BindRoomControls();
    CMsg event(MSG_EVENT_REQUEST);
    event << "";
    hall::Send(event);
    // The login's first entry shows the options once.
    if (g_pGameConfig != nullptr && g_pGameConfig->m_firstEntryNotice != 0) {
        // Cleared before the dialog opens, so that loading the lobby again, even while the dialog
        // stands, does not open a second one.
        g_pGameConfig->m_firstEntryNotice = 0;
        OpenOptionsDialog();
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_roomAnnouncement = 1;
    }
    // The speech timer starts from the local clock, or from 0 when the instance manager or its
    // clock is not there.
    m_petSpeech.Start(g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
                          ? g_pInstanceMgr->GetLocalTime()->GetTime()
                          : 0);
}

// Brings the lobby page to its starting state and wires its buttons. Most lookups here tolerate a
// missing control; the strict ones are in BindRoomCards.
void CStateCommunityHall::BindLobbyControls() {
    const bool limited = IsLimitedChannel();
    hall::Show("normal", false);
    if (auto* const server = dynamic_cast<Ctl2D::CCtlLabel*>(Expected("server"))) {
        server->SetText(g_pRoomData != nullptr ? g_pRoomData->m_serverName : "");
    }
    if (auto* const channel = dynamic_cast<Ctl2D::CCtlLabel*>(Expected("channel"))) {
        channel->SetText(g_pRoomData != nullptr ? g_pRoomData->m_channelName : "");
        channel->SetTextColour(HALL_CHANNEL_COLOUR);
        channel->SetFontWeight(700);
    }
    // The view's keys step through the chat's sent lines on the lobby page.
    if (m_viewSurface != nullptr) {
        // The surface is the one bound for the square, so it also receives keys there. The page is
        // therefore tested when the key arrives and not when the handler is added.
        m_viewSurface->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                if (m_page == HALL_PAGE_LOBBY && g_pChatSysMgr != nullptr) {
                    g_pChatSysMgr->OnHistoryKey(static_cast<int>(key));
                }
            }));
    }
    m_avtShow = Expected("AvtShow");
    hall::Show(m_avtShow, false);
    if (m_avtShow != nullptr) {
        // AvtShow and ListShow are a pair: a click on one hides it and brings in the other,
        // disabled, so a second click cannot turn the movement round at once. The handlers read
        // m_listShow, m_avtToUI1 and m_avtToUI2 through the hall at click time, which is why they
        // can be added before those members are filled further down.
        m_avtShow->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                hall::Restart(m_avtToUI2);
                hall::PlaySE(SOUND_OUT);
                hall::Show(m_listShow, true);
                hall::Enable(m_listShow, false);
                hall::Show(m_avtShow, false);
            }));
    }
    m_listShow = Expected("ListShow");
    hall::Show(m_listShow, true);
    if (m_listShow != nullptr) {
        m_listShow->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                // win3 has to be shown here because the page starts with it hidden. The effect of
                // the opposite direction is reset before this one is restarted.
                hall::Show("win3", true);
                hall::Show(m_avtShow, true);
                hall::Enable(m_avtShow, false);
                hall::Show(m_listShow, false);
                hall::Show("AvatarShow", false);
                hall::Reset(m_avtToUI2);
                hall::Restart(m_avtToUI1);
                hall::PlaySE(SOUND_IN);
            }));
    }
    // These two handlers play SOUND_IN and SOUND_OUT themselves, so the buttons' own hover and
    // click sounds are turned off.
    SetButtonSounds("AvtShow", false, false);
    SetButtonSounds("ListShow", false, false);
    SetControlTip(hall::Find("Pet"), "伙伴");
    hall::Show("Bubble", false);
    hall::Show("expre", false);
    for (const char* name : {"FriendChatList", "FamilyChatList"}) {
        hall::Show(name, false);
        hall::Enable(name, false);
    }
    hall::Show("RecordChatListBG", false);
    hall::Show("RecordChatList", false);
    hall::Show("recordchatmode", true);
    hall::Show("closerecordchatmode", false);
    // One flag drives both buttons. With open true the list and its background appear,
    // recordchatmode goes and closerecordchatmode comes; false reverses all four. The four Show
    // calls above match the closed state, so exactly one of the two buttons is on offer at a time.
    const auto bindRecord = [](const char* name, bool open) {
        if (Ctl2D::CCtlEventSink* const button = hall::Find(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [open](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    hall::Show("RecordChatListBG", open);
                    hall::Show("RecordChatList", open);
                    hall::Show("recordchatmode", !open);
                    hall::Show("closerecordchatmode", open);
                }));
        }
    };
    bindRecord("recordchatmode", true);
    bindRecord("closerecordchatmode", false);

    m_userList   = dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find("AllUserList"));
    m_friendList = dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find("FriendList"));
    m_familyList = dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find("FamilyList"));
    m_blackList  = dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find("BlackList"));
    // m_userList is left out on purpose of this loop: it stays as the layout has it, while the
    // other three start hidden and disabled. All four members are filled before BindPlayerLists is
    // called.
    for (Ctl2D::CCtlReportList* const list : {m_friendList, m_familyList, m_blackList}) {
        hall::Show(list, false);
        hall::Enable(list, false);
    }
    BindPlayerLists();

    if (Ctl2D::CCtlEventSink* const back = Expected("returnlubbysel")) {
        SetControlTip(back, "返回");
        back->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnReturnToSquare(); }));
    }
    for (const char* name : {"charname", "charlevel", "charscore", "charM", "charG", "charP",
                             "charY", "charrank", "charwinrate", "charduanwei", "charexprate"}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
            label->SetText("");
            label->SetFontWeight(700);
        }
    }
    if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("charname"))) {
        name->SetTextColour(0xFF2B3A55);  // the panel's text: white would vanish on its card
    }
    hall::Show("charY", false);
    m_duanwei = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("charduanwei"));
    SetControlTip(hall::Find("help"), "帮助");
    hall::Show("qingMiDu", false);
    // The new-friend mark and the notice button stand while somebody's friend request waits.
    const bool friendsWaiting = FriendNamesWaiting() > 0;
    hall::Show("lbl_friendbold", friendsWaiting);
    hall::Show("FriendNotice", friendsWaiting);
    hall::Show("NotesButtonFlash", false);
    hall::Enable("NotesButtonFlash", false);
    // Controls are found by their exact name, so spellings such as qiuckintoroom and
    // returnlubbysel must stay the same here and in the layout.
    hall::Enable("qiuckintoroom", false);
    hall::Show("actandprize", true);
    hall::Enable("actandprize", true);
    SetControlTip(hall::Find("setting"), "赛事查询");
    hall::Show("setting", false);

    // Later code picks these effects by index, and the index does not follow the number in the
    // name: tranwin12 is entry 1, and tranwin52 is entry 8 because the table has no tranwin51.
    const char* const LOBBY_EFFECTS[] = {"tranwin11", "tranwin12", "tranwin21",
                                         "tranwin22", "tranwin31", "tranwin32",
                                         "tranwin41", "tranwin42", "tranwin52"};
    for (size_t i = 0; i < std::size(LOBBY_EFFECTS); ++i) {
        m_lobbyEffects[i] = hall::FindEffect(LOBBY_EFFECTS[i]);
    }
    // Entry 1 is tranwin12, the only lobby effect in the table whose end is reported. Reordering
    // the table would move the handler to another effect.
    if (auto* const closing = dynamic_cast<Ctl2D::CCtlEffect*>(m_lobbyEffects[1])) {
        closing->m_onEnd.Add(NewDelegate(this, &CStateCommunityHall::OnHallEffectEnd));
    }
    m_avtToUI1 = hall::FindEffect("AvtToUI1");
    m_avtToUI2 = hall::FindEffect("AvtToUI2");
    hall::Enable("roomscroll", false);
    hall::Show("win3", false);

    SetControlTip(hall::Find("lobbyBoss"), "世界boss");
    hall::Show("lobbyBoss", false);
    struct LobbyButton {
        const char* name;
        const char* tip;
        void (CStateCommunityHall::*click)();
    };
    const LobbyButton MENUS[] = {
        {"lobbyhouse", "信息咨询", &CStateCommunityHall::OpenLobbyInfoMenu},
        {"lobbyrank", "娱乐场所", &CStateCommunityHall::OpenLobbyPlacesMenu},
        {"lobbywedding", "消息盒子", &CStateCommunityHall::OnActivityHubButton},
        {"lobbypieces", "碎片系统", &CStateCommunityHall::OnPiecesButton},
        {"partner", nullptr, &CStateCommunityHall::OnPartnerButton},
        {"createroom", nullptr, &CStateCommunityHall::OpenRoomCreate},
    };
    for (const LobbyButton& b : MENUS) {
        Ctl2D::CCtlEventSink* const button = hall::Find(b.name);
        if (button == nullptr) {
            continue;
        }
        if (b.tip != nullptr) {
            SetControlTip(button, b.tip);
        }
        BindClick(button, b.click);
        // Disabled after binding, so the click is already in place if the button is enabled later.
        // This covers every row that was found, createroom included.
        if (limited) {
            button->Enable(false);
        }
    }
    hall::Show("lobbypieces", false);
    hall::Show("partner", false);
    if (Ctl2D::CCtlEventSink* const button = hall::Find("AddFriend")) {
        BindClick(button, &CStateCommunityHall::OnAddFriendButton);
    }
    if (Ctl2D::CCtlEventSink* const button = hall::Find("3dentermyhouse")) {
        BindClick(button, &CStateCommunityHall::OnMyHouseButton);  // its own screen is the house
    }
    if (Ctl2D::CCtlEventSink* const button = hall::Find("setting")) {
        BindClick(button, &CStateCommunityHall::OnEventInquiryButton);
    }
    BindPanelControls();
    if (Ctl2D::CCtlEventSink* const nobles = hall::Find("hallnobles")) {
        BindClick(nobles, &CStateCommunityHall::OnNoblesButton);
        SetControlTip(nobles, "贵族与仆人");
    }
    if (auto* const music = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("MusicName"))) {
        music->SetLayoutMode(5);
        music->SetTextColour(0xFF335400);
    }
    for (const char* name : {"Pet", "createroom", "NotesButton", "NotesButtonFlash", "ItemsButton",
                             "returnlubbysel", "DetailButton", "qiuckintoroom", "actandprize",
                             "setting", "lobbyhouse", "lobbyrank", "lobbywedding", "lobbypieces"}) {
        SetButtonSounds(name, true, false);
    }
    // Only the hover sound is switched on for these. SetButtonSounds is not used because it would
    // also overwrite the click sound, which stays as it was.
    for (const char* name : {"help", "showwaitroom", "showallroom", "chatmode", "partner"}) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(name))) {
            button->SetHoverSoundOn(true);
        }
    }
}

void CStateCommunityHall::BindRoomCards() {
    // The cards' frames and pictures; what fills them belongs to the room list.
    // The link-room icon's own message reads without the space.
    const auto required = [](const std::string& name, bool unspaced = false) {
        // Gives back a control that is never null or throws, which is why the calls below use the
        // result without a test. The error names LoadLobbyInterface as its place, since that
        // method calls this one.
        Ctl2D::CCtlEventSink* const control = hall::Find(name);
        if (control == nullptr && unspaced) {
            ThrowError(".\\state\\StateCommunityHall", __LINE__,
                       "CStateCommunityHall::LoadLobbyInterface", "Can't find control:Name=%s",
                       name.c_str());
        }
        if (control == nullptr) {
            ThrowError(".\\state\\StateCommunityHall", __LINE__,
                       "CStateCommunityHall::LoadLobbyInterface", "Can't find control: Name=%s",
                       name.c_str());
        }
        return control;
    };
    const bool limited = IsLimitedChannel();
    // Each of the six cards has its number in its controls' names, and each seat adds a second
    // one: card 2, seat 5 is roomplayer2_5. Where the result of required is dropped, the call only
    // makes sure that the control exists, so a broken layout fails here and not when a room is
    // drawn.
    for (int32_t card = 0; card < 6; ++card) {
        Ctl2D::CCtlEventSink* const frame = required(hall::Named("room%d", card));
        if (limited) {
            frame->Enable(false);
        }
        for (int32_t seat = 0; seat < 6; ++seat) {
            required(hall::Named("roomplayer%d_%d", card, seat));
        }
        required(hall::Named("roomchk%d", card));
        // room_chk and roomchk are two different controls: this one starts hidden, the other is
        // only checked for.
        required(hall::Named("room_chk%d", card))->Show(false);
        required(hall::Named("emptyroom%d", card));
        required(hall::Named("notemptywin%d", card))->Show(false);
        // A missing control throws, but one that exists and is not a label is merely left without
        // text and colour.
        if (auto* const name =
                dynamic_cast<Ctl2D::CCtlLabel*>(required(hall::Named("roomname%d", card)))) {
            name->SetText("");
            name->SetTextColour(0xFFFCFCFC);
        }
        if (auto* const music =
                dynamic_cast<Ctl2D::CCtlLabel*>(required(hall::Named("roommusic%d", card)))) {
            music->SetText("");
            music->SetTextColour(0xFF373737);
        }
        required(hall::Named("roomnum%d", card));
        required(hall::Named("roomnum0_%d", card));
        // The entries are format strings, filled in with the card number: for card 3 the first
        // becomes jianpan3. Every icon must exist on every card and starts hidden.
        for (const char* icon : {"jianpan%d", "tiaowutan%d", "Diamond%d", "MasterDouble%d",
                                 "Cairen%d", "swmaster%d", "fmwar%d", "Ring%d"}) {
            required(hall::Named(icon, card))->Show(false);
        }
        required(hall::Named("LTRoom%d", card), true)->Show(false);
        // The one optional control of a card: it goes through hall::Show and not through required,
        // so its absence does not stop the page.
        hall::Show(hall::Named("FriendRoom%d", card), false);
        // Kinds count from 1, unlike cards and seats: card 0 needs CohabitHouse0_1 to
        // CohabitHouse0_4.
        for (int32_t kind = 1; kind <= 4; ++kind) {
            required(hall::Named("CohabitHouse%d_%d", card, kind))->Show(false);
        }
        // The number may stand inside the name: for card 2 the first entry gives
        // roomstate2_waitting. Waiting, playing, empty and password marks all start hidden, so a
        // card shows no state until the room list fills it.
        for (const char* state : {"roomstate%d_waitting", "waiting_%d", "roomstate%d_playing",
                                  "playing_%d", "emptyroombtn%d", "password%d"}) {
            required(hall::Named(state, card))->Show(false);
        }
        required(hall::Named("roomuser%d", card));
        required(hall::Named("roommaxuser%d", card));
    }
}
