#include "state/hall/StateCommunityHall.h"

#include <algorithm>

#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/ChatListView.h"
#include "dialog/DialogBase.h"
#include "dialog/lobby/BossNoticeDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Delegate.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/SettingsStore.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/CameraMgr.h"
#include "system/FontMgr.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// The last ones are the room-create dialog's, which the lobby page opens, and the options'.
const char* const HALL_PICTURE_FOLDERS[] = {"MoveUpHelp\\", "FangGuaJiDlg\\", "VevivCallDlg\\",
                                            "Baby\\", "lobbydlg\\RoomCreateDlg\\",
                                            "OptionDlg\\"};

// The page the web shop button opens: the setting `web_shop`, else this one.
constexpr const char* HALL_SHOP_URL_KEY     = "web_shop";
constexpr const char* HALL_DEFAULT_SHOP_URL = "https://www.example.com/marivo/shop";

// The channel kind whose lobby entry brings no activity hub.
constexpr uint16_t HALL_HUBLESS_KIND = 8;

uint32_t HallNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

int32_t PreviousState() {
    return IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
}

// The room and the lobby page's help page come back straight onto the lobby page: the player
// never left it as far as the hall goes.
bool BackOnTheLobbyPage() {
    const int32_t previous = PreviousState();
    return previous == STATE_ROOM ||
           (previous == STATE_WEB && g_pGameConfig != nullptr && g_pGameConfig->m_webPageKind == 5);
}

bool IsSquareArrival(uint32_t code) {
    return (code >= 9 && code <= 15) || code == HALL_CODE_FROM_SEL;
}

}  // namespace

CStateCommunityHall::CStateCommunityHall() {
    // From a play, the mall, a house or the web state a small loading picture stands in the
    // corner while the hall builds its screen; from the server selection and a room the square
    // is reached without one.
    const int32_t previous = PreviousState();
    if (previous == 10 || previous == 13 || previous == STATE_SHOP || previous == STATE_MY_HOUSE ||
        previous == STATE_WEB || previous == STATE_COHABIT_HOUSE) {
        ShowSmallLoadingPicture(static_cast<uint32_t>(CrtRand()));
    }
    if (g_pFontMgr != nullptr) {
        g_chatListFont.Take(*g_pFontMgr);
    }
}

CStateCommunityHall::~CStateCommunityHall() {
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->m_enabled = 1;
    }
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
}

CDialogBase* CStateCommunityHall::GetDialog(HallDialog slot) const {
    return m_dialogs[static_cast<size_t>(slot)].get();
}

void CStateCommunityHall::OpenDialog(HallDialog slot, std::unique_ptr<CDialogBase> dialog) {
    ReplaceDialog(m_dialogs[static_cast<size_t>(slot)], std::move(dialog));
}

std::weak_ptr<CDialogBase*> CStateCommunityHall::OpenUnasked(HallDialog                   slot,
                                                             std::unique_ptr<CDialogBase> dialog) {
    OpenDialog(slot, std::move(dialog));
    const CDialogBase* const opened = GetDialog(slot);
    return opened != nullptr ? opened->GetLife() : std::weak_ptr<CDialogBase*>();
}

void CStateCommunityHall::SetPage(int32_t page) {
    m_page = page;
    if (IState::States() != nullptr) {
        IState::States()->SetHallPage(page);
    }
}

// --- life -------------------------------------------------------------------------------------

void CStateCommunityHall::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : HALL_PICTURE_FOLDERS) {
        g_pUIPicMgr->LoadPics(folder);
    }
}

void CStateCommunityHall::Initialize() {
    const int32_t previous = PreviousState();
    int32_t&      code     = IState::States()->m_hallAction;
    if (previous == 10 || previous == 13) {
        code = 14;
    }
    CSettingsStore settings;
    settings.Load();
    m_webLaunch.url       = settings.GetOr(HALL_SHOP_URL_KEY, HALL_DEFAULT_SHOP_URL);
    m_webLaunch.minimized = true;

    if (UI() != nullptr) {
        UI()->CloseMessageBox();
        UI()->LoadDialogLayout(nullptr, false);
        UI()->CreatePopMenu(nullptr);
        UI()->EnableDialogLayer(true);
        UI()->EnableScreen(true);
    }
    m_transitionRunning = 0;
    m_transitionStep    = 0;
    m_shownTip          = 0;
    m_shownTipState     = 0;

    SetCurrentPack("Datas\\UI.bin");
    if (UI() != nullptr) {
        UI()->LoadScreen("StateCommunityHall\\StateCommunityHall.xml");
    }
    BindAreaControls();
    const bool halosShown =
        !(code >= 9 && code <= 15) && previous != 2 && previous != 6 && previous != 17;
    ShowHalos(halosShown);
    m_haloState.fill(0);

    hall::SendEmpty(MSG_HALL_ENTER);
    hall::EnableScreen(false);  // until the family items (7590) come
    BindHallEffects();
    ResetCurrentPack();

    // The scene: the state manager keeps it across visits; the first visit builds it.
    if (IState::States()->GetHallScene() == nullptr) {
        IState::States()->SetHallScene(std::make_unique<CStageScene>(HALL_SCENE_ID));
    }
    m_scene = IState::States()->GetHallScene();
    if (g_pGameConfig != nullptr) {
        if (const int32_t replay = HallLauncherReplayState(*g_pGameConfig); replay != 0) {
            IState::States()->RequestState(replay);
        }
    }
    if (previous == 2) {
        SetPage(HALL_PAGE_ARRIVING);
    } else if (previous == 23 || previous == 24 || previous == 25) {
        SetPage(5);
    } else if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    if (g_pSceneMgr != nullptr) {
        // Linked each visit and unlinked at each exit: the scene manager's clear-outs destroy
        // what hangs under its root, and the scene's model belongs to the stage.
        if (m_scene->GetSceneModel() != nullptr) {
            g_pSceneMgr->GetRoot()->AddChild(m_scene->GetSceneModel());
        }
        m_light = std::make_unique<CLightNode>();
        m_light->SetDirection({-1, -1, 1});
        m_light->m_diffuse = {1, 1, 1, 1};  // a light node starts black and adds nothing
        g_pSceneMgr->GetRoot()->AddChild(m_light.get());
    }

    const auto c = static_cast<uint32_t>(code);
    if (IsSquareArrival(c)) {
        m_scene->m_walkStep = 9;
    } else if (c >= 16 && c <= 45) {
        m_transitionRunning    = 1;
        m_transitionStep       = 0;
        m_scene->m_walkStep    = 2;
        m_scene->m_currentArea = -1;
        ShowHalos(false);
    }
    SetupAreaCamera();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_stopAtTrackEnd = 1;
    }

    ResetHallData();
    LoadLobbyInterface();
    // The lists and panels name items from the first visit on, not only once the mall is seen.
    if (g_pItemInfoMgr != nullptr) {
        g_pItemInfoMgr->CheckItemCacheOnce();
    }
    SendStartRequests();

    if (previous != 2 && previous != 23 && previous != 24 && UI() != nullptr) {
        UI()->FadeIn(FADE_MS);
    }
    if (BackOnTheLobbyPage()) {
        SetPage(HALL_PAGE_LOBBY);
        m_scene->m_walkStep = 6;
        EnterLobbyPage();
    }
    if (previous == 2) {
        CMsg          items(MSG_ITEM_LIST_NEXT);
        const int32_t zero = 0;
        items.WriteData(&zero, 4);
        hall::Send(items);
        items.ID(MSG_ITEM_LIST_MORE);
        items.WriteData(&zero, 4);
        hall::Send(items);
        CMsg garden(MSG_GARDEN_REQUEST);
        MsgWriteByte(garden, 1);
        hall::Send(garden);
    }
    if (static_cast<uint32_t>(code) == HALL_CODE_FROM_WEB) {
        hall::Restart(m_tranHall0);
        hall::Restart(m_tranShop1);
        hall::Show("shopwin", true);
        SetPage(3);
        m_scene->m_walkStep = 9;
        ShowHalos(false);
    }
    hall::SendEmpty(MSG_SETTING_TEXTS_REQUEST);
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->Load3dEftTable();
        // The badge replies file their progress by the honour series.
        g_pPlayerInfoMgr->LoadHonourInfo();
        // The rainbow dialog's mission texts and rewards.
        g_pPlayerInfoMgr->LoadRainbowMissions();
        g_pPlayerInfoMgr->LoadHortationSingle();
        g_pPlayerInfoMgr->LoadHortationColor();
        if (g_pPlayerInfoMgr->m_bossNotice != 0) {
            g_pPlayerInfoMgr->m_bossNotice = 0;
            // The run's first greeting takes its turn with the other unasked dialogs: built
            // beside the activity hub, either would take the other's layout and close it.
            ShowUnasked(CUnaskedDialogs::Kind::Greeting,
                        [alive = std::weak_ptr<CStateCommunityHall* const>(
                             m_alive)]() -> std::weak_ptr<CDialogBase*> {
                            const auto hall = alive.lock();
                            return hall != nullptr
                                       ? (*hall)->OpenUnasked(HallDialog::BossNotice,
                                                              std::make_unique<CBossNoticeDlg>())
                                       : std::weak_ptr<CDialogBase*>();
                        });
        }
    }
}

void CStateCommunityHall::SendStartRequests() {
    hall::SendEmpty(MSG_PLAYER_INFO_REQUEST);
    hall::SendEmpty(MSG_ITEM_LIST_MORE);
    hall::SendEmpty(MSG_HOUSE_INFO_REQUEST);
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->m_taskListPending != 0) {
        hall::SendEmpty(MSG_TASK_LIST_REQUEST);
        hall::SendEmpty(MSG_TASK_MARKS_REQUEST);
    }
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->m_houseTasksPending != 0) {
        hall::SendEmpty(MSG_HOUSE_TASKS_REQUEST);
        hall::SendEmpty(MSG_HOUSE_TASK_STATES_REQUEST);
    }
    hall::SendEmpty(MSG_BABY_LIST_REQUEST);
    hall::SendEmpty(MSG_BABY_ITEMS_REQUEST);
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->Clear();
    }
    hall::SendEmpty(MSG_CHANNEL_USERS_REQUEST);
    hall::SendEmpty(MSG_FRIEND_LIST_REQUEST);
    m_friendListAsking.Asked(HallNow());
    if (g_pSongListMgr != nullptr) {
        g_pSongListMgr->SendConfigRequest();
    }
}

void CStateCommunityHall::ResetHallData() {
    m_userList = m_friendList = m_familyList = m_blackList = nullptr;
    m_duanwei                                              = nullptr;
    m_avtShow = m_listShow = nullptr;
    m_leaveArmed = m_leaveFlag = m_lobbyClosing = m_leaveSent = 0;
    m_invitedRoom                                             = 255;
    m_invitedMode                                             = 0;
    m_quickChoice.fill(0);
    // The room table starts blank each visit; the lobby page asks for the list.
    m_rooms = CLobbyRoomList(RoomOrder::DiamondThenHundred, RoomRecordForm::WithHouse);
    m_firstRoom = 0;
    m_joinSent = m_quickJoin = 0;
    m_quickRefused.clear();
    m_onlineReward      = -1;
    m_levelReward       = -1;
    // The login's first entry opens the options, and asks for no reward check then.
    m_no2073            = g_pGameConfig != nullptr ? g_pGameConfig->m_firstEntryNotice : 0;
    m_suppressEnterRows = 1;
    m_firstMailPending  = 1;
    m_mailPollTime      = HallNow();
    // The activity hub pop-up stays where it is: the lobby entry replaces it in its slot.
    m_roomNodes += HALL_ROOM_NODES;
}

void CStateCommunityHall::EnterLobbyPage() {
    // The page takes the bar's place: the bar would show through it and take its clicks.
    hall::Show("hallwin0", false);
    hall::Show(m_listShow, true);
    hall::Enable(m_listShow, true);
    hall::Show(m_avtShow, false);
    hall::Show("lobby", true);
    m_lobbyClosing = 0;
    SetPage(HALL_PAGE_LOBBY);
    m_setupDone = 0;
    if (m_firstLobbyEntry != 0) {
        // The channel's lines land in the page's list and in its record.
        CRoomChatLink::Layout chat;
        chat.screen      = ChatScreen::Hall;
        chat.lineList    = "AllChatList";
        chat.recordList  = "RecordChatList";
        chat.banner = "LoudSpeaker";
        m_chat.Bind(chat, {});
        if (g_pGameConfig != nullptr) {
            g_pGameConfig->m_stateBytes[2] = 255;  // the server selection offers no lessons now
        }
        if (g_pRoomData != nullptr) {
            g_pRoomData->ResetRoom();
        }
        if (g_pPlayerInfoMgr != nullptr) {
            g_pPlayerInfoMgr->Clear();
        }
        if (g_pItemInfoMgr != nullptr) {
            SetCurrentPack("Datas\\UI.bin");
            g_pItemInfoMgr->CheckItemCacheOnce();
            ResetCurrentPack();
        }
        SendLobbyRequests();
        hall::Box(0, "与服务器连接中……");
        hall::PlaySE(SOUND_ENTER);
        hall::EnableScreen(false);
        // Back from a room, a play or the mall the next track starts where the music stopped.
        const int32_t previous = PreviousState();
        if (g_pSoundMgr != nullptr && (previous == STATE_ROOM || previous == 10 ||
                                       previous == STATE_SHOP)) {
            g_pSoundMgr->SetChangeTrack(true);
            g_pSoundMgr->SetMusicStopped(false);
        }
        // Entering the hall greets with the activity hub, in line with whatever else came
        // unasked; coming back to the page, within a visit or from a room, does not. The limited
        // channel keeps a held one.
        if (!BackOnTheLobbyPage() &&
            (g_pRoomData == nullptr || g_pRoomData->m_channelKind != HALL_HUBLESS_KIND)) {
            ShowUnasked(
                CUnaskedDialogs::Kind::Greeting,
                []() -> std::weak_ptr<CDialogBase*> {
                    const CDialogBase* const hub =
                        OpenActivityHub() ? IState::States()->GetPopup(CActiveDegreeDlg::HUB_SLOT)
                                          : nullptr;
                    return hub != nullptr ? hub->GetLife() : std::weak_ptr<CDialogBase*>();
                },
                CUnaskedDialogs::Over::AnyBox);
        }
    }
    m_firstLobbyEntry = 0;
}

void CStateCommunityHall::SendLobbyRequests() {
    hall::SendEmpty(MSG_PLAYER_INFO_REQUEST);
    hall::SendEmpty(MSG_ITEM_LIST_MORE);
    if (m_no2073 == 0) {
        hall::SendEmpty(MSG_REWARD_CHECK);
    }
    hall::SendEmpty(MSG_CHANNEL_USERS_REQUEST);
    hall::SendEmpty(MSG_ROOM_LIST_REQUEST);
    hall::SendEmpty(MSG_FRIEND_LIST_REQUEST);
    m_friendListAsking.Asked(HallNow());
    if (g_pSongListMgr != nullptr) {
        g_pSongListMgr->SendConfigRequest();
    }
    hall::Send(MakeActPrizeRequest());
    hall::SendEmpty(MSG_ACTIVITY_FLAG_REQUEST);
    hall::SendEmpty(MSG_ACT_PROGRESS_REQUEST);
    hall::SendEmpty(MSG_ACT_PLAY_COUNT_REQUEST);
    hall::SendEmpty(MSG_BLACKLIST_REQUEST);
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 0);
    hall::Send(mail);
}

void CStateCommunityHall::Exit() {
    if (m_firstLobbyEntry == 0) {
        CloseLobbyPage();
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_stopAtTrackEnd = 0;
    }
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = 0;
    }
    ResetExitCamera();
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();  // the next visit asks for the mailbox anew
    }
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    if (m_scene != nullptr && m_scene->GetSceneModel() != nullptr &&
        m_scene->GetSceneModel()->GetParent() != nullptr) {
        m_scene->GetSceneModel()->GetParent()->RemoveChild(m_scene->GetSceneModel());
    }
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
    // The anti-idle notice and the call pop-up go with their pictures, as in the houses.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(CFangGuaJiDlg::POPUP_SLOT, nullptr);
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : {"FangGuaJiDlg\\", "VevivCallDlg\\", "Baby\\"}) {
            try {
                g_pUIPicMgr->UnloadPics(folder);
            } catch (const std::exception&) {
                // Already in the log; leaving must not stop the switch.
            }
        }
    }
}

void CStateCommunityHall::Render3D() {
    if (m_scene != nullptr) {
        m_scene->Render();
    }
}

// --- every frame ------------------------------------------------------------------------------

void CStateCommunityHall::RunDialogs() {
    StepPlayerInfo();
    for (size_t slot = 0; slot < m_dialogs.size(); ++slot) {
        auto& dialog = m_dialogs[slot];
        if (dialog == nullptr) {
            continue;
        }
        dialog->Run();
        if (slot == static_cast<size_t>(HallDialog::RoomInformation)) {
            PollRoomInformation(*dialog);
        }
        if (dialog->IsClosed()) {
            // Out of its slot first: what its results start may open the slot again.
            const std::unique_ptr<CDialogBase> done = std::move(dialog);
            OnRoomDialogClosed(static_cast<HallDialog>(slot), *done);
        }
    }
}

void CStateCommunityHall::SortKnownPlayersOnceAFrame() {
    // The first change of a frame sorts at once, as a single message always did; the others
    // wait for the frame's step.
    if (m_knownPlayersSorted == 0 && g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SortKnownPlayers();
        m_knownPlayersSorted = 1;
        return;
    }
    m_knownPlayersUnsorted = 1;
}

void CStateCommunityHall::RunListUpkeep() {
    if (m_knownPlayersUnsorted != 0 && g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SortKnownPlayers();
    }
    m_knownPlayersUnsorted = 0;
    m_knownPlayersSorted   = 0;
    if (m_friendListAsking.TakeTurn(HallNow())) {
        hall::SendEmpty(MSG_FRIEND_LIST_REQUEST);
    }
}

void CStateCommunityHall::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    RunListUpkeep();
    if (m_page == HALL_PAGE_LOBBY) {
        if (hall::Finished(m_avtToUI1) && m_avtShow != nullptr && m_avtShow->IsShownFlag()) {
            m_avtShow->Enable(true);
        }
        if (hall::Finished(m_avtToUI2) && m_listShow != nullptr && m_listShow->IsShownFlag()) {
            m_listShow->Enable(true);
            hall::Show("AvatarShow", true);
        }
        m_chat.Update();
        RunPetCycle();
        if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->TakePetStatusTurn(HallNow())) {
            hall::SendEmpty(MSG_PET_STATE_REQUEST);
        }
        if (m_lootPending != 0 && !AnyDialogHoldsLoot()) {
            RunLootCheck();
        }
        if (m_dialogs[static_cast<size_t>(HallDialog::Mail)] == nullptr &&
            HallNow() - m_mailPollTime > MAIL_POLL_MS) {
            CMsg mail(MSG_MAIL_LIST_REQUEST);
            MsgWriteByte(mail, 0);
            hall::Send(mail);
            m_mailPollTime = HallNow();
            if (g_pMailCache != nullptr) {
                g_pMailCache->Clear();  // the reply fills it anew
            }
        }
        if (m_setupDone == 0) {
            m_setupDone = 1;
            hall::Restart(m_lobbyEffects[0]);
            hall::Restart(m_lobbyEffects[2]);
            hall::Restart(m_lobbyEffects[6]);
            // The page's banner names the track that plays as the page opens, shown on the
            // square before or not.
            if (g_pSysMusic != nullptr) {
                g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), HallNow());
                m_musicShown = -1;
            }
            hall::Show("lobby", true);
            if (g_pSceneMgr != nullptr) {
                g_pSceneMgr->m_enabled = 0;
            }
        }
    }
    if (m_page != HALL_PAGE_LOBBY) {
        RunLootCheck();
    }
    if (m_scene != nullptr) {
        m_scene->Update();
    }
    OpenCertificateRequest();
    OpenRefineRequest();
    ServeActivityHub();
    ServeEventMailRequest();
    RunDialogs();
    // A player put out of a room by a failed anti-idle check, or by the house owner leaving,
    // is told so here; the notice clears the room record's flags as it opens.
    if (g_pRoomData != nullptr &&
        (g_pRoomData->m_idleCheckFailed != 0 || g_pRoomData->m_houseClosedNotice != 0) &&
        IState::States() != nullptr &&
        IState::States()->GetPopup(CFangGuaJiDlg::POPUP_SLOT) == nullptr) {
        OpenAntiIdleCheck();
    }
    RunLeaveStep();
    UpdateAreaTips();
    StartAreaCamera();
    CheckAreaArrival();
    RunArrival();
    if (m_fadeOnSetup != 0 && UI() != nullptr &&
        (UI()->IsFadeDone() || !UI()->IsFading())) {
        if (g_pSceneMgr != nullptr) {
            g_pSceneMgr->m_enabled = 1;
        }
        hall::Show("lobby", false);
        UI()->FadeIn(FADE_MS);
        m_fadeOnSetup = 0;
    }
    UpdateAreaHalos();
    if (GetDialog(HallDialog::Marriage) == nullptr &&
        GetDialog(HallDialog::IntimateFriend) == nullptr) {
        UpdateMusicTitle();
    }
}

// The carried pet's speech over the lobby page: its bubble, face and sounds in a 68 s cycle.
// The bubble is one line beside the chat's buttons, the one place of the page that hides
// nothing: the speech's line break becomes a space there.
void CStateCommunityHall::RunPetCycle() {
    struct View final : IPetSpeechView {
        void ShowBubble(bool shown) override { hall::Show("Bubble", shown); }
        void SetBubbleText(const char* utf8) override {
            if (auto* const text = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("labeltext"))) {
                std::string line = utf8 != nullptr ? utf8 : "";
                std::replace(line.begin(), line.end(), '\n', ' ');
                text->SetText(Gbk(line));
            }
        }
        void ShowExpression(int32_t which) override {
            static const char* const faces[] = {"PetExpr\\expr10.an", "PetExpr\\expr9.an",
                                                "PetExpr\\expr6.an", "PetExpr\\expr4.an"};
            auto* const face = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("expre"));
            if (which < 0 || which > 3 || face == nullptr) {
                hall::Show(face, false);
                return;
            }
            if (g_pUIPicMgr != nullptr) {
                const CPicFolderScope root("");  // the faces are named from the picture root
                const TexFrame frame = g_pUIPicMgr->GetAnim(faces[which]);
                const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
                face->SetPicture(frame.texture, &rect, frame.flag != 0);
            }
            hall::Show(face, true);
        }
        void PlaySound(int32_t effect) override { hall::PlaySE(effect); }
    } view;
    const CPlayerInfo* const local = LocalPlayerRecord();
    m_petSpeech.Run(HallNow(), local != nullptr ? local->GetCarriedPet() : nullptr, view);
}

void CStateCommunityHall::RunArrival() {
    if (m_scene == nullptr || m_scene->m_walkStep != 5) {
        return;
    }
    if (m_fadeOnArrival != 0) {
        if (UI() == nullptr || UI()->IsFadeDone() || !UI()->IsFading()) {
            if (UI() != nullptr) {
                UI()->FadeIn(FADE_MS);
            }
            m_fadeOnArrival = 0;
        }
        return;
    }
    RunAreaTransition();
    m_transitionRunning       = 0;
    m_transitionStep          = 0;
    IState::States()->m_hallAction = 0;
    ++m_scene->m_walkStep;
}

void CStateCommunityHall::RunLeaveStep() {
    const bool waiting = m_page == HALL_PAGE_LOBBY ? m_lobbyClosing != 0 : m_leaveArmed != 0;
    if (!waiting || m_leaveSent != 0) {
        return;
    }
    if (UI() != nullptr && UI()->IsFading() && !UI()->IsFadeDone()) {
        return;
    }
    // A closing lobby page without a place to go (the activity hub closed it) stays.
    if (m_nextState <= 0) {
        return;
    }
    // The room state is asked for even before it exists: the server has seated the player.
    if (!IState::States()->IsStateAvailable(m_nextState) && m_nextState != STATE_ROOM) {
        // A way out to a state the table does not hold leaves the player where the walk ended.
        MRV_LOG_INFO("the hall's way to state %d is not in the state table; the hall stays",
                     m_nextState);
        m_leaveArmed = m_leaveFlag = m_lobbyClosing = 0;
        m_nextState                                 = 0;
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
            if (UI()->IsFading()) {
                UI()->FadeIn(FADE_MS);
            }
        }
        hall::EnableScreen(true);
        return;
    }
    if (m_page == HALL_PAGE_LOBBY) {
        CloseLobbyPage();
        // The leave takes the lobby dialogs the page's own close leaves open as well.
        for (const HallDialog slot :
             {HallDialog::CohabitHouseInfo, HallDialog::Rainbow, HallDialog::SecondBossNotice,
              HallDialog::DailyTask, HallDialog::AwardExchange, HallDialog::Refine,
              HallDialog::Certificate, HallDialog::BangleShow}) {
            m_dialogs[static_cast<size_t>(slot)].reset();
        }
    }
    // The requests go once; the state manager switches at its next update. The switch is asked
    // for before the leave goes out: a server may close the link as soon as the leave arrives,
    // and a request made after that would be dropped.
    m_leaveSent = 1;
    if (m_leaveFlag != 0 && IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
    }
    const int32_t code = IState::States()->m_hallAction;
    if (code != 41 && code != 42) {
        IState::States()->RequestState(m_nextState);
    }
    if (m_nextState == STATE_LOBBY_SEL) {
        hall::SendEmpty(MSG_SERVER_LEAVE);
    }
}

void CStateCommunityHall::UpdateAreaTips() {
    if (m_shownTipState == 1) {
        m_shownTipState = 2;
        hall::Restart(m_tipEffects[static_cast<size_t>(m_shownTip) * 2]);
    }
    const int32_t current = m_scene != nullptr ? m_scene->m_currentArea : -1;
    for (int32_t area = 0; area < HALL_AREAS; ++area) {
        Ctl2D::CCtlEventSink* const tip = m_tipWindows[static_cast<size_t>(area)];
        if (m_haloState[static_cast<size_t>(area)] == 2 && area == current) {
            hall::Show(tip, true);
            if (m_shownTipState == 0) {
                m_shownTip      = area;
                m_shownTipState = 1;
            }
        } else {
            hall::Show(tip, false);
        }
    }
    if (m_shownTip != current && m_shownTipState != 0) {
        hall::Reset(m_tipEffects[static_cast<size_t>(m_shownTip) * 2]);
        hall::Reset(m_tipEffects[static_cast<size_t>(m_shownTip) * 2 + 1]);
        m_shownTipState = 0;
    }
}

// --- transitions ------------------------------------------------------------------------------

void CStateCommunityHall::HouseAreaHandling(bool checkFlag) {
    StageHouseInfo& house = StageHouseData();
    if (checkFlag && g_pHouseRoomData != nullptr && g_pHouseRoomData->m_enterHouse != 0) {
        hall::EnableScreen(false);
        hall::Fade();
        hall::Box(0, "");
        m_nextState = 26;
        Leave();
        g_pHouseRoomData->m_enterHouse = 0;
        return;
    }
    hall::Restart(m_tranHall0);
    hall::Restart(m_tranHouse1);
    hall::Show("housewin", true);
    hall::Show("Createhouse", false);
    hall::Show("Intohouse", false);
    // The house record keeps the description the hall asked for (13021); the stages' copy is
    // filled only by a house screen.
    const int32_t houseId = g_pHouseRoomData != nullptr && g_pHouseRoomData->m_info.m_houseId != -1
                                ? g_pHouseRoomData->m_info.m_houseId
                                : house.houseId;
    if (houseId == 0) {
        hall::Show("Createhouse", true);
    } else if (houseId > 0) {
        hall::Show("Intohouse", true);
    }
    SetPage(HALL_PAGE_HOUSE);
}

void CStateCommunityHall::RunAreaTransition() {
    const auto c = static_cast<uint32_t>(IState::States()->m_hallAction);
    if (c > 0 && c < 8) {
        SetPage(static_cast<int32_t>(c) - 1);
    }
    if (IState::States()->m_redirectToHall != 0) {
        IState::States()->m_redirectToHall = 0;
        const bool noFade =
            c == 16 || c == 18 || c == 23 || c == 27 || c == 28 || c == 32 || c == 38 || c == 43;
        if (!noFade) {
            hall::Fade();
        }
        if (c == 16 || c == 27 || c == 32) {
            HouseAreaHandling(true);
        } else {
            // The hall's own request under the flag only held the way out (a request of the
            // current state does nothing): it is asked for again, now without the flag. A walk
            // that ends before that request keeps the way the hall chose.
            hall::Box(0, "");
            if (IState::States()->m_heldId != 0) {
                m_nextState = IState::States()->m_heldId;
            }
            IState::States()->m_heldId = 0;
            m_leaveSent           = 0;
            Leave();
            return;
        }
    }
    switch (c) {
        case 1:
        case 19:
        case 24:
        case 40:
            hall::Fade();
            hall::Box(0, "");
            m_nextState = STATE_WEB;
            if (g_pGameConfig != nullptr) {
                g_pGameConfig->m_webPageKind = 4;
            }
            Leave();
            break;
        case 2:
            OpenCarnival();
            break;
        case 3:
        case 20:
        case 25:
        case 30:
        case 35:
        case 44:
            if (c == 3) {
                hall::SendEmpty(MSG_PLAYER_INFO_REQUEST);
            }
            // The wedding window arrives: its fade-in alone (with its fade-out beside it neither
            // would end).
            hall::Restart(m_tranHall0);
            hall::Reset(m_tranWedding2);
            hall::Restart(m_tranWedding1);
            hall::Show("weddingwin", true);
            SetPage(2);
            break;
        case 4:
        case 21:
        case 26:
        case 31:
        case 36:
        case 41:
            hall::Restart(m_tranHall0);
            hall::Restart(m_tranShop1);
            hall::Show("shopwin", true);
            SetPage(3);
            break;
        case 5:
        case 17:
        case 22:
        case 29:
        case 34:
        case 39:
            EnterLobbyPage();
            break;
        case 6:
        case 18:
        case 23:
        case 38:
            hall::EnableScreen(false);
            m_nextState = 23;
            Leave();
            break;
        case 7:
        case 16:
        case 37:
            HouseAreaHandling(true);
            break;
        case HALL_CODE_BACK_TO_SEL:
            if (UI() != nullptr) {
                UI()->OpenMessageBox(0, 1, 0, 0);
                UI()->SetMessageString(Gbk("退回服务器选择界面……"));
            }
            hall::PlaySE(SOUND_OUT);
            hall::Fade();
            m_nextState = STATE_LOBBY_SEL;
            Leave();
            break;
        case HALL_CODE_LEAVE_HALL:
            m_nextState = STATE_LOBBY_SEL;
            Leave();
            break;
        case 42:
            HouseAreaHandling(false);
            break;
        default:
            break;  // arrivals on the square and codes without work
    }
}
