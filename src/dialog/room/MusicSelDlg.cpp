// The song dialog: opening and closing, creating it from its layout and binding its controls,
// the frame (the delayed preview, the difficulty buttons the channel allows), and the control
// helpers with the command router. Every control is looked up by name and may be missing; the
// dialog then keeps its state and sends what it would send with the whole layout, so it also
// runs without a screen. The lists, tabs, favourites, search, OK and the pickers live beside it.

#include "dialog/room/MusicSelDlg.h"

#include <algorithm>
#include <cstdlib>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/room/MusicSelDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SysMusic.h"
#include "system/PackFile.h"

namespace {

constexpr uint32_t    MUSIC_ROW_TEXT_COLOUR  = 0xFFC94BB3;
constexpr uint32_t    MUSIC_SEARCH_COLOUR    = 0xFF800080;
constexpr const char* MUSIC_NEW_LEAN_REFUSAL = "跳舞毯无法选择炫彩歌曲";

}  // namespace

// --- opening and closing ------------------------------------------------------------------------

bool CMusicSelDlg::CanOpen(const CRoomData& room, bool dialogOpen, std::string* refusal) {
    if (refusal != nullptr) {
        refusal->clear();
    }
    if (dialogOpen || room.m_ownSeat != room.m_masterSeat) {
        return false;
    }
    if (room.m_roomKind == ROOM_KIND_NEW_LEAN && room.m_keyboard == 0) {
        if (refusal != nullptr) {
            *refusal = MUSIC_NEW_LEAN_REFUSAL;
        }
        return false;
    }
    return true;
}

CMusicSelDlg::CMusicSelDlg()
    : m_previewTrack(std::make_unique<CMusicTrack>()),
      m_clock([] { return ClockNowMs(); }),
      m_random([] { return CrtRand(); }) {
    SetEffectFlags(true, true, true);
    const CRoomData* const room = g_pRoomData;
    if (room == nullptr) {
        return;
    }
    m_selectedSong    = room->m_song;
    m_difficulty      = room->m_difficulty;
    m_tab             = room->m_levelRange != ROOM_NONE ? TAB_RANDOM : TAB_ALL;
    m_selectedRow     = std::clamp(room->m_songDlgRow, 0, ROWS - 1);
    m_pageStart       = std::max(0, room->m_songDlgPageStart) / ROWS * ROWS;
    m_channelKind     = room->m_channelKind;
    m_roomKind        = room->m_roomKind;
    m_keyboard        = room->m_keyboard;
    m_scene           = static_cast<uint32_t>(room->m_scene);
    m_randomScene     = room->m_randomScene;
    m_formation       = static_cast<int32_t>(std::min<uint32_t>(room->m_formation, 2));
    m_randomFormation = room->m_randomFormation;
    m_teamMode        = room->m_teamMode;
    m_playStyle       = room->m_playStyle;
    m_teamMode4       = room->m_teamMode4;
    ApplyModeFromRoom();
}

CMusicSelDlg::~CMusicSelDlg() {
    StopPreview();
    if (UI() != nullptr && IsCreated()) {
        UI()->CloseModalLayout();
        ClearOwnPopMenu();
        CloseOwnDialogLayout();
    }
}

void CMusicSelDlg::OnClose() {
    StopPreview();
    CDialogBase::Close();
}

// --- create -------------------------------------------------------------------------------------

void CMusicSelDlg::Create() {
    if (UI() != nullptr) {
        try {
            SetCurrentPack("Datas\\UI.bin");
            UI()->LoadOwnDialogLayout(*this, LAYOUT, false);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("the song dialog has no layout: %s", e.what());
            MarkClosed();
            return;
        }
        m_cirwin = dynamic_cast<Ctl2D::CEftAlphaBlend*>(UI()->FindEffect("Cirwin"));
    }
    BindControls();
    // On the all-songs tab, open the page that holds the room's song.
    if (m_tab == TAB_ALL) {
        const SongList* const list = StyleMainList();
        if (list != nullptr) {
            const int32_t song  = m_roomKind == ROOM_KIND_NEW_LEAN && g_pRoomData != nullptr
                                      ? g_pRoomData->m_newLeanSong
                                      : m_selectedSong;
            const int32_t count = static_cast<int32_t>(list->size());
            const int32_t i     = IndexOfSong(FindSongById(song, *list), *list);
            // A song the list does not hold leaves the selection one past the list's end.
            const int32_t fromEnd = count - 1 - i;
            m_selectedRow         = fromEnd % ROWS;
            m_pageStart           = fromEnd - m_selectedRow;
        }
    }
    if (m_roomKind == ROOM_KIND_NEW_LEAN) {
        Enable("musictype_1", false);
    }
    if (m_tab == TAB_RANDOM && g_pRoomData != nullptr) {
        const uint8_t range = g_pRoomData->m_levelRange;
        m_randomRow = range == MUSIC_NO_LEVEL_RANGE ? 0 : std::min<int32_t>(range, RANDOM_ROWS - 1);
    }
    if (g_pRoomData != nullptr &&
        !IsDifficultyAllowed(m_channelKind, g_pRoomData->m_songDlgDifficulty)) {
        g_pRoomData->m_songDlgDifficulty = 0;
    }
    if (UI() != nullptr) {
        try {
            SetCurrentPack("Datas\\UI.bin");
            UI()->CreatePopMenu(POP_LAYOUT);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the song dialog's pop-up has no layout: %s", e.what());
        }
        Show("Pop_Add", false);
        Show("Pop_Del", false);
        if (Ctl2D::CCtlEventSink* const add = Control("Pop_AddButton")) {
            add->m_onCommand.Add(NewDelegate(this, &CMusicSelDlg::OnCommand));
        }
        if (Ctl2D::CCtlEventSink* const del = Control("Pop_DelButton")) {
            del->m_onCommand.Add(NewDelegate(this, &CMusicSelDlg::OnCommand));
        }
    }
    GameSend(CMsg(MSG_ROOM_SONG_FAVOURITES_REQUEST), 1);
    BindPickerControls();
    if (m_teamMode == 1 || m_teamMode == 7) {
        EnableTabs(false);
        Enable("musictype_1", true);
        CheckTab(TAB_RANDOM);
        OnTabClick(TAB_RANDOM);
    } else if (IsMoveUp()) {
        EnableTabs(true);
        CheckTab(m_tab);
    }
    if (auto* const box = dynamic_cast<Ctl2D::CCtlEdit*>(Control("SearchBox"))) {
        box->GetTextEngine()->SetTextColour(MUSIC_SEARCH_COLOUR);
        box->GetTextEngine()->SetText(Gbk(MUSIC_SEARCH_HINT).c_str());
        box->m_onEnter.Add(NewDelegate(this, &CMusicSelDlg::OnSearchBoxEnter));
        box->m_onCommand.Add(NewDelegate(this, &CMusicSelDlg::OnCommand));
    }
    m_searchText = Gbk(MUSIC_SEARCH_HINT);
    if (!IsMoveUp()) {
        TakeDifficultyFromButtons();
    }
    OnSongClick(m_tab == TAB_RANDOM ? m_randomRow : m_selectedRow);
    FillList(m_difficulty, m_pageStart);
    UpdatePageLabel();
    const CPlayerInfo* const local = LocalPlayerRecord();
    m_owns256            = local != nullptr && local->sceneItem100978 == SCENE_ITEM_256;
    m_owns257            = local != nullptr && local->sceneItem100977 == SCENE_ITEM_257;
    m_ownedSpecialScenes = (m_owns256 ? 1 : 0) + (m_owns257 ? 1 : 0);
}

void CMusicSelDlg::BindControls() {
    if (UI() == nullptr) {
        return;
    }
    const auto bind = [this](const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        if (control != nullptr) {
            control->m_onCommand.Add(NewDelegate(this, &CMusicSelDlg::OnCommand));
        }
        return control;
    };
    Enable("buttondisk", false);
    bind("buttondisk");
    bind("ok");
    bind("btleft");
    bind("btright");
    for (const char* cancel : {"close", "cancel"}) {
        if (Ctl2D::CCtlEventSink* const control = bind(cancel)) {
            SetCancelControl(control);
        }
    }
    for (const char* button : {"easy", "normal", "hard", "moveupeasy", "moveupnormal", "NUVOeasy",
                               "NUVOnormal", "NUVOhard"}) {
        bind(button);
    }
    CheckDifficultyButtons(m_difficulty);
    Show("winNUVO", false);
    for (const char* button : {"NUVOeasy", "NUVOnormal", "NUVOhard"}) {
        SetChecked(button, false);
    }
    Show("winnormal", !IsMoveUp());
    Show("winmoveup", IsMoveUp());
    SetChecked("moveupeasy", true);
    SetChecked("moveupnormal", false);
    Show("winKX", false);
    Show("WinMusicSelQel", true);
    Show("WinMusicSelKX", false);
    Show("WinMusicSelNUVO", false);
    Show("MusicTotalPage", false);
    Show("MusicCurrentPage", false);
    Show("lblMusicTime", false);
    Show("lblNotes", true);
    if (auto* const note = dynamic_cast<Ctl2D::CCtlWindow*>(Control("music_note"))) {
        note->m_x -= 13;
    }
    Show("musicname", false);
    if (Ctl2D::CCtlEventSink* const wheel = Control("winmusicwhell")) {
        wheel->m_onWheel.Add(NewDelegate(this, &CMusicSelDlg::OnWheel));
    }
    for (int32_t tab = 0; tab < TAB_BUTTONS; ++tab) {
        bind(("musictype_" + std::to_string(tab)).c_str());
    }
    if (m_roomKind == ROOM_KIND_NEW_LEAN) {
        Enable("musictype_3", false);
        Enable("musictype_6", false);
    }
    CheckTab(m_tab > TAB_CLASSIC ? TAB_ALL : m_tab);
    for (int32_t row = 0; row < ROWS; ++row) {
        Ctl2D::CCtlEventSink* const button = bind(MusicRowName(row).c_str());
        if (auto* const b = dynamic_cast<Ctl2D::CCtlButton*>(button)) {
            b->m_onRightDown.Add(NewDelegate(this, &CMusicSelDlg::OnRowRightDown));
        }
        ClearRow(row);
        for (const char* label : {"musiclev_", "musictime_"}) {
            if (Ctl2D::CCtlLabel* const l = Label((label + std::to_string(row + 1)).c_str())) {
                l->SetTextColour(MUSIC_ROW_TEXT_COLOUR);
            }
        }
    }
}

// --- frame --------------------------------------------------------------------------------------

void CMusicSelDlg::Update() {
    if (m_previewStart.has_value() && m_clock() - *m_previewStart > PREVIEW_DELAY_MS &&
        m_tab != TAB_RANDOM && m_listEmpty == 0) {
        m_previewStart.reset();
        m_previewTrack->Stop();
        if (!m_previewPath.empty()) {
            m_previewTrack->Play(m_previewPath, 1, false, false);
            m_previewPlaying = true;
        }
        if (m_cirwin != nullptr) {
            m_cirwin->Restart();
        }
    }
    Show("normal", true);
    Show("hard", true);
    for (const char* button : {"easy", "normal", "hard"}) {
        Enable(button, true);
    }
    const bool hardAllowed       = IsDifficultyAllowed(m_channelKind, 2);
    const bool normalAllowed     = IsDifficultyAllowed(m_channelKind, 1);
    const auto disableRandomRows = [this](std::initializer_list<int32_t> rows) {
        if (m_tab == TAB_RANDOM) {
            for (const int32_t row : rows) {
                Enable(MusicRowName(row).c_str(), false);
            }
        }
    };
    if (IsDrum()) {
        for (const char* button : {"normal", "hard"}) {
            Enable(button, false);
            Show(button, false);
        }
        return;
    }
    if (!hardAllowed) {
        if (!IsMoveUp()) {
            Enable("hard", false);
        }
        Enable("moveupnormal", false);
        disableRandomRows({3, 4, 5});
        if (m_teamMode == 1 || m_teamMode == 7) {
            disableRandomRows({2});
        }
    }
    if (!normalAllowed) {
        if (!IsMoveUp()) {
            Enable("normal", false);
        }
        Enable("moveupnormal", false);
        disableRandomRows({1, 2});
    }
}

// --- controls -----------------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CMusicSelDlg::Control(const char* name) const {
    return UI() != nullptr ? UI()->FindControl(name) : nullptr;
}

Ctl2D::CCtl3StateButton* CMusicSelDlg::Button(const char* name) const {
    return dynamic_cast<Ctl2D::CCtl3StateButton*>(Control(name));
}

Ctl2D::CCtlLabel* CMusicSelDlg::Label(const char* name) const {
    return dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
}

void CMusicSelDlg::Show(const char* name, bool shown) const {
    if (Ctl2D::CCtlEventSink* const control = Control(name)) {
        control->Show(shown);
    }
}

void CMusicSelDlg::Enable(const char* name, bool enabled) const {
    if (Ctl2D::CCtlEventSink* const control = Control(name)) {
        control->Enable(enabled);
    }
}

void CMusicSelDlg::SetChecked(const char* name, bool checked) const {
    if (Ctl2D::CCtl3StateButton* const button = Button(name)) {
        button->SetChecked(checked);
    }
}

bool CMusicSelDlg::IsShown(const char* name) const {
    const Ctl2D::CCtlEventSink* const control = Control(name);
    return control != nullptr && control->IsShownFlag();
}

void CMusicSelDlg::SetLabelText(const char* name, const std::string& gbk) const {
    if (Ctl2D::CCtlLabel* const label = Label(name)) {
        label->SetText(gbk);
    }
}

void CMusicSelDlg::CheckTab(int32_t tab) {
    for (int32_t t = 0; t < TAB_BUTTONS; ++t) {
        SetChecked(("musictype_" + std::to_string(t)).c_str(), t == tab);
    }
}

void CMusicSelDlg::EnableTabs(bool enabled) {
    for (int32_t t = 0; t < TAB_BUTTONS; ++t) {
        Enable(("musictype_" + std::to_string(t)).c_str(), enabled);
    }
}

void CMusicSelDlg::CheckDifficultyButtons(int32_t difficulty) {
    if (difficulty < 0 || difficulty > 2) {
        return;
    }
    const char* const buttons[] = {"easy", "normal", "hard"};
    for (int32_t d = 0; d < 3; ++d) {
        SetChecked(buttons[d], d == difficulty);
    }
}

void CMusicSelDlg::OnCommand(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender == nullptr) {
        return;
    }
    const std::string& name = sender->GetName();
    if (name == "ok") {
        OnOk();
    } else if (name == "close" || name == "cancel") {
        OnClose();
    } else if (name == "btleft") {
        OnPrevPage();
    } else if (name == "btright") {
        OnNextPage();
    } else if (name == "Pop_AddButton") {
        OnAddFavourite();
    } else if (name == "Pop_DelButton") {
        OnRemoveFavourite();
    } else if (name == "SearchBox") {
        OnSearchClick();
    } else if (name.rfind("musictype_", 0) == 0) {
        OnTabClick(std::atoi(name.c_str() + 10));
    } else if (name.rfind("musicSel_", 0) == 0) {
        OnSongClick(std::atoi(name.c_str() + 9) - 1);
    } else if (name == "btnTeamMode" || name == "teammodepre") {
        OnTeamModeButton(name);
    } else if (name == "btnFormation" || name == "dancemodepre") {
        OnFormationButton(name);
    } else if (name == "btnLooker" || name == "lookernumpre" || name == "lookernumnext") {
        OnLookerButton(name);
    } else if (name == "scenepre" || name == "scenenext") {
        OnSceneButton(name);
    } else if (name != "buttondisk") {
        OnDifficultyClick(name);
    }
}

void CMusicSelDlg::OnRowRightDown(Ctl2D::CCtlEventSink* sender, int32_t) {
    if (sender != nullptr && sender->GetName().rfind("musicSel_", 0) == 0) {
        OnSongRightClick(std::atoi(sender->GetName().c_str() + 9) - 1);
    }
}

void CMusicSelDlg::OnWheel(Ctl2D::CCtlEventSink*, int32_t notches) {
    OnSongWheel(notches);
}

void CMusicSelDlg::OnSearchBoxEnter(Ctl2D::CCtlEventSink*) {
    OnSearchEnter();
}
