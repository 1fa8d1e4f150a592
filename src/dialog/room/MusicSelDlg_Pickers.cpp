// The song dialog's four pickers: the mode (team mode with play style), the formation, the
// spectator places and the stage scene. Nothing is sent before OK; each picker only keeps its
// value and shows it.

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "dialog/room/MusicSelDlg.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

// Ties one entry of the mode list to the mode index the dialog remembers and to the three bytes OK
// sends in the mode request. The texts are UTF-8 and go through Gbk before a control shows them.
struct MusicModeRow {
    const char* text;
    // 255 stands for the free mode. In every other row it is the row's position less one, so the
    // row at position 4 has mode index 3. Code that turns an index into a list item or a label
    // frame depends on that offset.
    uint8_t     modeIndex;
    uint8_t     teamMode, playStyle, teamMode4;
};

// Item k of the mode list; item 0 is the free mode.
constexpr MusicModeRow MUSIC_MODE_ROWS[] = {
    {"自由模式", 255, 11, 0, 0},    {"普通模式", 0, 0, 0, 0}, {"男女PK模式", 1, 1, 0, 0},
    {"搭档模式", 2, 2, 0, 0},       {"反键模式", 3, 0, 2, 0}, {"ShowTime", 4, 0, 0, 1},
    {"激战模式", 5, 5, 0, 0},       {"宠舞模式", 6, 6, 0, 0}, {"魅舞模式", 7, 0, 3, 0},
    {"激鼓模式普通版", 8, 0, 4, 0}, {"六键模式", 9, 0, 5, 0}, {"家族徽章战", 10, 7, 0, 0},
    {"宝石对战模式", 11, 8, 0, 0},
};
// What a layout with more items than the table shows on them.
constexpr const char* MUSIC_MODE_EXTRA_TEXTS[] = {
    "普通单人",      "自由模式", "同步模式4K", "同步模式8K", "Crazy11模式4K",
    "Crazy11模式8K", "伙伴普通", "伙伴高级",   "家族徽章战", "Nuvo模式"};
// Indexed by m_formationChoice, and the last entry must stay at MUSIC_FORMATION_RANDOM.
constexpr const char* MUSIC_FORMATION_TEXTS[] = {"基本", "扇形", "环绕", "随机"};
// Exists only as a choice in the picker. It is never stored in m_formation: OnFormationButton
// turns it into m_randomFormation = 1 plus a drawn formation from 0 to 2. With formation 2 drawn,
// OK sends 1 + 2 * 2 = 5.
constexpr int32_t     MUSIC_FORMATION_RANDOM  = 3;
// Zero places is a valid choice too, so the list has eleven items and the arrows wrap modulo
// eleven.
constexpr int32_t     MUSIC_SPECTATORS_MAX    = 10;
constexpr float       MUSIC_MODE_ITEM_PITCH   = 21.3f;  // pixels between two mode items

// Indexed by scene number, so the order is fixed and an entry that looks like a duplicate must
// stay: scenes 12 and 13 share one text, and dropping either would shift the name of every later
// scene.
constexpr const char* MUSIC_SCENE_NAMES[] = {
    "步行街",   "新天地",   "车库",     "舞台",       "海滩",     "圣诞夜",     "游乐场",
    "极地花园", "埃及古墓", "黑白舞会", "花车",       "舞林大会", "足球场",     "足球场",
    "海底",     "魔法屋",   "繁华街道", "都市地铁",   "豪华邮轮", "舞斗竞技场", "地铁驿站",
    "激舞酒吧", "墓地",     "教室",     "雪景",       "春天",     "篮球场",     "NARNIA",
    "北京之夜", "飞机场",   "卡通公路", "星光人物馆", "星空",     "幽冥盛典",   "圣诞狂欢",
    "欢乐圣诞", "迎新逗春", "随机",     "漩涡",       "光晕",     "星形",       "火焰",
    "光环",     "新1",      "新2"};

// Looks a row up by its mode index, not by its position in the list. Returns null when no row has
// that index.
const MusicModeRow* FindMusicModeRow(uint8_t modeIndex) {
    const auto found =
        std::find_if(std::begin(MUSIC_MODE_ROWS), std::end(MUSIC_MODE_ROWS),
                     [&](const MusicModeRow& row) { return row.modeIndex == modeIndex; });
    return found != std::end(MUSIC_MODE_ROWS) ? &*found : nullptr;
}

}  // namespace

// Gives team mode, play style and team mode 4, in that order. Index 10 gives {7, 0, 0}. An unknown
// index gives three zeros, the same bytes as the normal mode at index 0.
std::array<uint8_t, 3> CMusicSelDlg::ModeBytes(uint8_t modeIndex) {
    const MusicModeRow* const row = FindMusicModeRow(modeIndex);
    return row != nullptr ? std::array<uint8_t, 3>{row->teamMode, row->playStyle, row->teamMode4}
                          : std::array<uint8_t, 3>{0, 0, 0};
}

// Numbers outside the table give an empty text instead of reading past its end. The two special
// scenes and the stages of the monster hunt and new lean rooms do not come through here; their
// names are written where they are shown.
const char* CMusicSelDlg::SceneName(int32_t scene) {
    constexpr auto count = static_cast<int32_t>(std::size(MUSIC_SCENE_NAMES));
    return scene >= 0 && scene < count ? MUSIC_SCENE_NAMES[scene] : "";
}

// --- mode ---------------------------------------------------------------------------------------

void CMusicSelDlg::ApplyModeFromRoom() {
    // The remembered index is only a fallback. It survives when the bytes match no case below, for
    // example play style 1 with team mode 0.
    uint8_t index = g_pRoomData != nullptr ? g_pRoomData->m_songDlgModeIndex : m_modeIndex;
    if (m_teamMode == 0) {
        switch (m_playStyle) {
            case 0:
                // Play style 0 is shared by two modes, and only team mode 4 tells them apart: 1
                // means index 4, anything else index 0.
                index = m_teamMode4 == 1 ? 4 : 0;
                break;
            case 2:
                index = 3;
                break;
            case 3:
                index = 7;
                break;
            case 4:
                index = 8;
                break;
            case 5:
                index = 9;
                break;
            default:
                break;
        }
    } else {
        // Pairs of team mode and mode index. With a team mode other than 0 the play style is not
        // looked at, so team mode 7 gives index 10 whatever the style. A team mode missing here,
        // such as 3, keeps the remembered index.
        const uint8_t modes[][2] = {{1, 1}, {2, 2}, {5, 5}, {6, 6}, {7, 10}, {8, 11}, {11, 255}};
        for (const auto& [team, mode] : modes) {
            if (m_teamMode == team) {
                index = mode;
            }
        }
    }
    m_modeIndex = index;
}

// The results use the numbering of the mode indexes, not that of the list items. Team mode 4 is
// tested first, then team modes 7 and 8, and only then the play style; a style without a case,
// such as 1, gives -1.
int32_t CMusicSelDlg::GetModeLabelIndex() const {
    if (m_teamMode4 == 1) {
        return 4;
    }
    if (m_teamMode == 7) {
        return 10;
    }
    if (m_teamMode == 8) {
        return 11;
    }
    switch (m_playStyle) {
        case 0:
            return 0;
        case 2:
            return 3;
        case 3:
            return 7;
        case 4:
            return 8;
        case 5:
            return 9;
        default:
            return -1;
    }
}

void CMusicSelDlg::ShowModeLabel(int32_t frame) {
    // Recorded before the range check, so the field holds the requested frame even when there is
    // no picture for it.
    m_modeLabelShown = frame;
    // The frame list stays empty until BindPickerControls has loaded it. Until then, and for a
    // negative or too large frame, the label keeps its present picture.
    if (frame < 0 || static_cast<size_t>(frame) >= m_modeLabelFrames.size()) {
        return;
    }
    if (auto* const label = dynamic_cast<Ctl2D::CCtlStatic*>(Control("lblTeamMode"))) {
        const TexFrame& f = m_modeLabelFrames[static_cast<size_t>(frame)];
        const DevRect   rect{f.left, f.top, f.right, f.bottom};
        label->SetPicture(f.texture, &rect, f.flag != 0);
    }
}

void CMusicSelDlg::BindPickerControls() {
    // The mode index once more, from the bytes the room holds.
    const uint8_t styleModes[] = {0, 0, 3, 7, 8, 9};
    // Later tests win: team mode 4 overrides the play style, and team modes 7 and 8 override both.
    // Play style 5 alone gives index 9, but with team mode 7 the result is 10. When nothing
    // matches, as with team mode 2 and all else 0, m_modeIndex keeps its value.
    if (m_playStyle >= 2 && m_playStyle <= 5) {
        m_modeIndex = styleModes[m_playStyle];
    }
    if (m_teamMode4 == 1) {
        m_modeIndex = 4;
    }
    if (m_teamMode == 7) {
        m_modeIndex = 10;
    } else if (m_teamMode == 8) {
        m_modeIndex = 11;
    }
    const auto bindCommand = [this](const char* name) {
        // A control the layout does not have is skipped, so a name in the list below need not
        // exist in every layout.
        if (Ctl2D::CCtlEventSink* const control = Control(name)) {
            control->m_onCommand.Add(NewDelegate(this, &CMusicSelDlg::OnCommand));
        }
    };
    for (const char* name :
         {"btnTeamMode", "teammodepre", "btnFormation", "dancemodepre", "btnLooker", "lookernumpre",
          "lookernumnext", "scenepre", "scenenext"}) {
        bindCommand(name);
    }
    for (const char* name : {"teammodepre", "WinModeKX", "WinModeNUVO", "teammode8_hard",
                             "dancemodepre", "lookernumpre", "lookernumnext"}) {
        Show(name, false);
    }
    Show("WinModeQel", true);
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(Control("TeamModeList"))) {
        const size_t n = list->GetItems().size();
        list->ShowItems(static_cast<uint32_t>(n));
        // The list opens upwards from its button's row.
        if (n > 0) {
            // The shift is relative to the present position, and the handlers here are added, not
            // replaced, so this function should run once for a set of controls. With 13 items the
            // list moves up by 12 * 21.3 = 255.6 pixels.
            list->m_y -= static_cast<float>(n - 1) * MUSIC_MODE_ITEM_PITCH;
        }
        for (size_t k = 0; k < n; ++k) {
            // For the first 13 items this subtraction wraps round to a huge unsigned value, which
            // does no harm because the table text is taken first. Item 13 gives extra 0, the first
            // extra text; item 23 gives 10, past the ten extras, and gets an empty text. Clicks on
            // items beyond the table are ignored by OnTeamModeItem.
            const size_t extra = k - std::size(MUSIC_MODE_ROWS);
            const char*  text  = k < std::size(MUSIC_MODE_ROWS) ? MUSIC_MODE_ROWS[k].text
                                 : extra < std::size(MUSIC_MODE_EXTRA_TEXTS)
                                     ? MUSIC_MODE_EXTRA_TEXTS[extra]
                                     : "";
            list->GetItems()[k]->SetText(Gbk(text));
        }
        list->m_onMemberClick.Add(NewDelegate(this, &CMusicSelDlg::OnTeamModeListItem));
        list->Show(false);
    }
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(Control("FormationList"))) {
        list->ShowItems(static_cast<uint32_t>(std::size(MUSIC_FORMATION_TEXTS)));
        // Bounded by both the layout's items and the texts, so a layout with fewer items than
        // texts is not overrun.
        for (size_t k = 0; k < list->GetItems().size() && k < std::size(MUSIC_FORMATION_TEXTS);
             ++k) {
            list->GetItems()[k]->SetText(Gbk(MUSIC_FORMATION_TEXTS[k]));
        }
        list->m_onMemberClick.Add(NewDelegate(this, &CMusicSelDlg::OnFormationListItem));
        list->Show(false);
    }
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(Control("LookerList"))) {
        list->ShowItems(MUSIC_SPECTATORS_MAX + 1);
        for (size_t k = 0; k < list->GetItems().size() && k <= MUSIC_SPECTATORS_MAX; ++k) {
            list->GetItems()[k]->SetText(std::to_string(k));
        }
        list->m_onMemberClick.Add(NewDelegate(this, &CMusicSelDlg::OnLookerListItem));
        list->Show(false);
    }
    // This must come before the switch below, because ShowModeLabel takes its picture from these
    // frames. Only the texture handle is filled in; the other fields of a frame keep their
    // defaults.
    if (g_pTextureMgr != nullptr && UI() != nullptr) {
        SetCurrentPack("Datas\\UI.bin");
        std::vector<uint32_t> handles;
        g_pTextureMgr->LoadList("RoomDlg\\label_qel.an", &handles);
        m_modeLabelFrames.clear();
        for (const uint32_t handle : handles) {
            TexFrame frame;
            frame.texture = handle;
            m_modeLabelFrames.push_back(frame);
        }
    }
    // For room kinds whose mode cannot be picked here: the label gets an animation file of its own
    // instead of one of the loaded mode frames.
    const auto firstFrameOf = [this](const char* animation) {
        m_modeLabelShown = 0;
        if (auto* const label = dynamic_cast<Ctl2D::CCtlStatic*>(Control("lblTeamMode"))) {
            if (label->GetBackground() != nullptr) {
                const CPicFolderScope folder("");
                label->GetBackground()->SetAnimationFile(animation);
            }
        }
    };
    switch (m_roomKind) {
        case ROOM_KIND_BEAT_BATTLE:
            Enable("btnTeamMode", false);
            firstFrameOf("RoomDlg\\label_degree.an");
            break;
        case ROOM_KIND_MONSTER_HUNT:
        case ROOM_KIND_NEW_LEAN:
            Enable("btnTeamMode", false);
            Enable("btnFormation", false);
            firstFrameOf(m_roomKind == ROOM_KIND_MONSTER_HUNT ? "RoomDlg\\label_monster.an"
                                                              : "RoomDlg\\label_newlean.an");
            break;
        default:
            // The frames are numbered like the list items, with the free mode at 0, hence the plus
            // one: mode index 3 shows frame 4.
            ShowModeLabel(IsMoveUp() ? MODE_LABEL_MOVE_UP : m_modeIndex + 1);
            break;
    }
    // Formation
    m_formationChoice = m_randomFormation != 0 ? MUSIC_FORMATION_RANDOM : m_formation;
    if (m_roomKind == ROOM_KIND_MONSTER_HUNT || m_roomKind == ROOM_KIND_NEW_LEAN) {
        SetLabelText("lblFormation", Gbk("固定队形"));
    } else {
        SetLabelText("lblFormation", Gbk(MUSIC_FORMATION_TEXTS[m_formationChoice]));
    }
    // Spectator places: one fewer for every closed watch seat.
    m_spectators = MUSIC_SPECTATORS_MAX;
    // With three watch seats closed the picker starts at 10 - 3 = 7. Without room data it starts
    // at the full ten.
    if (g_pRoomData != nullptr) {
        for (int seat = ROOM_PLAY_SEATS; seat < ROOM_SEATS; ++seat) {
            if (g_pRoomData->GetSeatState(seat) == SEAT_CLOSED) {
                --m_spectators;
            }
        }
    }
    SetLabelText("lookernum", std::to_string(m_spectators));
    // Scene
    SetLabelText("scenename", "");
    if (m_roomKind == ROOM_KIND_MONSTER_HUNT || m_roomKind == ROOM_KIND_NEW_LEAN) {
        // OK sends no scene request for these rooms, so stepping through scenes would have no
        // effect.
        Enable("scenepre", false);
        Enable("scenenext", false);
    }
    ShowSceneStart();
}

// Keeps the dialog's place in the song list in the room data. It reads m_pageStart and
// m_difficulty as they are at the call, so callers must choose whether to call it before or after
// resetting them.
void CMusicSelDlg::WriteRoomSongDialogValues(int32_t lastSong) {
    if (g_pRoomData == nullptr) {
        return;
    }
    g_pRoomData->m_savedSong         = lastSong;
    g_pRoomData->m_songDlgPageStart  = m_pageStart;
    g_pRoomData->m_songDlgDifficulty = m_difficulty;
}

// Song rows are disabled while a drop-down is open and come back only when all three lists are
// hidden. Call it after changing a list's visibility, or it decides on the old state.
void CMusicSelDlg::CloseDropDownsRule() {
    if (!IsShown("TeamModeList") && !IsShown("FormationList") && !IsShown("LookerList")) {
        EnableSongRows();
    }
}

// Has three uses, told apart by the sender: the button opens or closes the list, the arrow steps
// the index back and applies it, and any other sender, such as the empty one from OnTeamModeItem,
// applies m_modeIndex as it stands.
void CMusicSelDlg::OnTeamModeButton(const std::string& sender) {
    if (sender == "btnTeamMode") {
        const bool open = !IsShown("TeamModeList");
        Show("TeamModeList", open);
        if (open) {
            DisableSongRows();
        }
        // Runs after opening as well as closing. After opening it finds the list shown and leaves
        // the rows disabled.
        CloseDropDownsRule();
        return;
    }
    if (sender == "teammodepre") {
        // Stepping back from index 0, or from no mode at all, wraps to 11, the highest index in
        // the table.
        m_modeIndex = m_modeIndex == 0 || m_modeIndex == ROOM_NONE ? 11 : m_modeIndex - 1;
    }
    const std::array<uint8_t, 3> bytes = ModeBytes(m_modeIndex);
    m_teamMode                         = bytes[0];
    m_playStyle                        = bytes[1];
    m_teamMode4                        = bytes[2];
    Show("winnormal", true);
    Show("winmoveup", false);
    // These two team modes are limited to the random tab. Row and page are reset before the values
    // are written, so the room remembers song 0.
    if (m_teamMode == 1 || m_teamMode == 7) {
        m_selectedRow = 0;
        m_pageStart   = 0;
        // All tabs go off first and the random one comes back on after; in the other order it
        // would end up disabled as well.
        EnableTabs(false);
        Enable("musictype_1", true);
        CheckTab(TAB_RANDOM);
        WriteRoomSongDialogValues(m_pageStart + m_selectedRow);
        if (g_pRoomData != nullptr) {
            g_pRoomData->m_songDlgTab = 1;
        }
        OnTabClick(TAB_RANDOM);
        return;
    }
    // Taken before the tab handling below. Tabs after TAB_CLASSIC fall back to TAB_ALL.
    const int32_t tabButton = m_tab > TAB_CLASSIC ? TAB_ALL : m_tab;
    if (IsMoveUp() || m_playStyle == 4 || m_playStyle == 5 || m_playStyle == 6) {
        m_pageStart = 0;
        // The page start is already 0 here, so the selected row alone is the song position. The
        // write comes before m_difficulty is cleared, which lets the room keep the difficulty used
        // until now.
        WriteRoomSongDialogValues(m_selectedRow);
        if (g_pRoomData != nullptr) {
            g_pRoomData->m_songDlgTab = m_tab;
        }
        m_difficulty  = 0;
        m_selectedRow = 0;
        EnableTabs(true);
        if (IsMoveUp()) {
            CheckTab(TAB_ALL);
            CheckDifficultyButtons(0);
            Show("winnormal", false);
            Show("winmoveup", true);
            SetChecked("moveupeasy", true);
            SetChecked("moveupnormal", false);
        }
        OnTabClick(tabButton);
        return;
    }
    // Must stay ahead of the reset of m_difficulty and of the page calculation below, which reads
    // back the page start stored here.
    WriteRoomSongDialogValues(m_pageStart + m_selectedRow);
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_songDlgTab = m_tab;
    }
    m_difficulty = 0;
    EnableTabs(true);
    if (g_pRoomData != nullptr) {
        // The integer division rounds down to the first song of a page, so a start in the middle
        // of a page goes back to its beginning. A negative stored start becomes 0.
        m_pageStart = std::max(0, g_pRoomData->m_songDlgPageStart) / ROWS * ROWS;
    }
    OnTabClick(TAB_ALL);
}

void CMusicSelDlg::OnTeamModeItem(int32_t item) {
    if (item < 0 || static_cast<size_t>(item) >= std::size(MUSIC_MODE_ROWS)) {
        return;
    }
    Show("TeamModeList", false);
    // Has to be set before OnTeamModeButton, which derives the three bytes from it. Item 4 gives
    // index 3, so the bytes become 0, 2, 0, and the label then shows frame 4, the item number
    // itself.
    m_modeIndex = MUSIC_MODE_ROWS[item].modeIndex;
    OnTeamModeButton("");
    ShowModeLabel(item);
    CloseDropDownsRule();
}

// --- formation ----------------------------------------------------------------------------------

void CMusicSelDlg::OnFormationButton(const std::string& sender) {
    if (sender == "btnFormation") {
        const bool open = !IsShown("FormationList");
        Show("FormationList", open);
        if (open) {
            DisableSongRows();
        }
        CloseDropDownsRule();
        return;
    }
    if (sender == "dancemodepre") {
        // Steps backwards through the four choices; from 0 it wraps to random.
        m_formationChoice = m_formationChoice == 0 ? MUSIC_FORMATION_RANDOM : m_formationChoice - 1;
    }
    if (m_formationChoice == MUSIC_FORMATION_RANDOM) {
        // Drawn again on every call, as the server places the dancers by it.
        m_randomFormation = 1;
        // A remainder in C++ takes the sign of the dividend, so adding 3 and reducing again keeps
        // the result within 0 to 2. A draw of -5 gives -2, then 1.
        m_formation       = ((m_random() % 3) + 3) % 3;
    } else {
        m_randomFormation = 0;
        m_formation       = m_formationChoice;
    }
}

void CMusicSelDlg::OnFormationItem(int32_t item) {
    if (item < 0 || item > MUSIC_FORMATION_RANDOM) {
        return;
    }
    m_formationChoice = item;
    SetLabelText("lblFormation", Gbk(MUSIC_FORMATION_TEXTS[item]));
    // An empty sender neither toggles the list nor steps the choice; it only turns
    // m_formationChoice into the two values that OK sends.
    OnFormationButton("");
    Show("FormationList", false);
    CloseDropDownsRule();
}

// --- spectators ---------------------------------------------------------------------------------

void CMusicSelDlg::OnLookerButton(const std::string& sender) {
    if (sender == "lookernumnext") {
        // The modulus is eleven, so 10 is followed by 0; the other arrow goes from 0 to 10.
        m_spectators = (m_spectators + 1) % (MUSIC_SPECTATORS_MAX + 1);
    } else if (sender == "lookernumpre") {
        m_spectators = m_spectators <= 0 ? MUSIC_SPECTATORS_MAX : m_spectators - 1;
    } else if (sender == "btnLooker") {
        const bool open = !IsShown("LookerList");
        Show("LookerList", open);
        if (open) {
            DisableSongRows();
        }
        CloseDropDownsRule();
    }
    SetLabelText("lookernum", std::to_string(m_spectators));
}

void CMusicSelDlg::OnLookerItem(int32_t item) {
    if (item < 0 || item > MUSIC_SPECTATORS_MAX) {
        return;
    }
    // The items are labelled 0 to 10 in order, so the item number is the number of places.
    m_spectators = item;
    SetLabelText("lookernum", std::to_string(m_spectators));
    Show("LookerList", false);
    CloseDropDownsRule();
}

// --- scene --------------------------------------------------------------------------------------

int32_t CMusicSelDlg::SceneCount() const {
    // The picker's positions are built on this count c: 0 to c - 1 are the listed scenes, c and c
    // + 1 the two special scenes, c + 2 the random choice. With 30 scenes those are 30, 31 and 32.
    // Without a song list manager c is 0 and only the last three remain.
    return g_pSongListMgr != nullptr ? static_cast<int32_t>(g_pSongListMgr->GetScenes().size()) : 0;
}

void CMusicSelDlg::SetScenePicture(const std::string& animation, const char* nameUtf8) {
    // Picture and name are stored, and the name is shown, before the picture control is looked up,
    // so they are right even in a layout without that control.
    m_scenePicture = animation;
    m_sceneName    = nameUtf8;
    SetLabelText("scenename", Gbk(nameUtf8));
    auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(Control("scenebigpic"));
    if (picture == nullptr || picture->GetBackground() == nullptr) {
        return;
    }
    // Pack and folder must be set before SetAnimationFile, since the callers pass bare file names.
    SetCurrentPack("Datas\\UI.bin");
    const CPicFolderScope folder("RoomDlg\\");
    try {
        picture->GetBackground()->SetAnimationFile(animation);
    } catch (const CMrvException& e) {
        // A CMrvException from loading ends here as a warning, so a bad picture does not stop the
        // dialog. The scene name is already on screen by then.
        MRV_LOG_WARNING("scene picture %s: %s", animation.c_str(), e.what());
    }
}

// Shows the scene the dialog starts with and finds its picker position. Unlike ShowScene it leaves
// m_scene and m_randomScene alone, so opening the dialog draws no new random scene.
void CMusicSelDlg::ShowSceneStart() {
    const int32_t c   = SceneCount();
    // Picture and name for the two stages that belong to a room kind. Any other scene gives an
    // empty picture name, which the random case below tests before using its general picture.
    const auto    own = [](int32_t scene) {
        return scene == SCENE_MONSTER_HUNT ? std::pair{"scene_MonsterHunter.an", "狩猎场"}
                  : scene == SCENE_NEW_LEAN   ? std::pair{"scene_NewLean.an", "宇宙空间"}
                                              : std::pair{"", ""};
    };
    const auto scene = static_cast<int32_t>(m_scene);
    if (m_randomScene != 0) {
        m_scenePosition            = c + 2;
        const auto [picture, name] = own(scene);
        if (*picture != '\0') {
            SetScenePicture(picture, name);
        } else {
            SetScenePicture("randomscene.an", "随机场景");
        }
    } else if (m_scene == SCENE_SPECIAL_A) {
        m_scenePosition = c;
        SetScenePicture("scene_xuanwu.an", "舞台");
    } else if (m_scene == SCENE_SPECIAL_B) {
        m_scenePosition = c + 1;
        SetScenePicture("scene_heibai.an", "黑白");
    } else if (scene == SCENE_MONSTER_HUNT || scene == SCENE_NEW_LEAN) {
        const auto [picture, name] = own(scene);
        SetScenePicture(picture, name);
    } else {
        if (g_pSongListMgr != nullptr) {
            const std::vector<int32_t>& scenes = g_pSongListMgr->GetScenes();
            const auto                  found  = std::find(scenes.begin(), scenes.end(), scene);
            // A scene that is not in the list still gets its picture and name below; only the
            // picker position stays as it was.
            if (found != scenes.end()) {
                m_scenePosition = static_cast<int32_t>(found - scenes.begin());
            }
        }
        // Picture files count from 1 and scene numbers from 0, so scene 0 uses file number 1.
        SetScenePicture("Scene" + std::to_string(scene + 1) + ".an", SceneName(scene));
    }
}

// Moves one position and passes over special scenes the player does not own. With c = 30 and
// neither owned, next goes from 29 straight to 32, and previous from 32 back to 29.
void CMusicSelDlg::OnSceneButton(const std::string& sender) {
    const int32_t c   = SceneCount();
    int32_t       pos = m_scenePosition;
    if (sender == "scenenext") {
        ++pos;
        // Position c is tested before c + 1, so one press can pass both special scenes. Going
        // backwards the two tests are in the opposite order for the same reason.
        if (pos == c && !m_owns256) {
            ++pos;
        }
        if (pos == c + 1 && !m_owns257) {
            ++pos;
        }
        if (pos > c + 2) {
            pos = 0;
            // Needed again after the wrap for an empty scene list: c is then 0, so position 0 is
            // itself a special scene and may have to be passed.
            if (pos == c && !m_owns256) {
                ++pos;
            }
            if (pos == c + 1 && !m_owns257) {
                ++pos;
            }
        }
    } else if (sender == "scenepre") {
        if (pos <= 0) {
            pos = c + 2;
        } else {
            --pos;
            if (pos == c + 1 && !m_owns257) {
                --pos;
            }
            if (pos == c && !m_owns256) {
                --pos;
            }
            // Happens with an empty scene list and neither special scene owned: the steps back
            // lead from 2 to -1, and the picker returns to random.
            if (pos < 0) {
                pos = c + 2;
            }
        }
    } else {
        return;
    }
    // Every move that ends on the random position draws a new scene through ShowScene.
    ShowScene(pos);
}

void CMusicSelDlg::ShowScene(int32_t position) {
    const int32_t c = SceneCount();
    m_scenePosition = position;
    if (position >= 0 && position < c) {
        // The manager needs no null check here, because a position below c means SceneCount found
        // a manager with scenes.
        const int32_t scene = g_pSongListMgr->GetScenes()[static_cast<size_t>(position)];
        m_scene             = static_cast<uint32_t>(scene);
        m_randomScene       = 0;
        SetScenePicture("scene" + std::to_string(scene + 1) + ".an", SceneName(scene));
    } else if (position == c) {
        m_scene       = SCENE_SPECIAL_A;
        m_randomScene = 0;
        SetScenePicture("scene_xuanwu.an", "舞台");
    } else if (position == c + 1) {
        m_scene       = SCENE_SPECIAL_B;
        m_randomScene = 0;
        SetScenePicture("scene_heibai.an", "黑白");
    } else {
        // The flag is set and a concrete scene is drawn as well, because the scene request carries
        // both. If nothing can be drawn, m_scene keeps the scene chosen before.
        m_randomScene = 1;
        SetScenePicture("randomscene.an", "随机场景");
        PickRandomScene();
    }
}

// Draws either from the manager's random scenes or from the whole list; the weight sets how likely
// the first is. It reads the room's modes, not the dialog's, so a mode picked but not yet
// confirmed has no influence.
void CMusicSelDlg::PickRandomScene() {
    const CRoomData* const room   = g_pRoomData;
    int32_t                weight = 0;
    if (room != nullptr) {
        const int32_t a = room->m_teamMode == 1 || room->m_teamMode == 2 ? 5 : 0;
        const int32_t e = room->m_playStyle == 1 ? 5 : 0;
        const int32_t f = room->m_teamMode4 == 1 ? 5 : room->m_teamMode4 == 2 ? 10 : 0;
        int32_t       g = 0;
        for (int seat = 0; seat < ROOM_PLAY_SEATS; ++seat) {
            g += room->GetSeatPlayer(seat) != nullptr ? 1 : 0;
        }
        // With team mode 2, play style 1, team mode 4 at 2 and four seated players this is 10 + 8
        // + 5 + 5 = 28. An r from 0 to 28 then chooses the random scenes. The comparison includes
        // the weight itself, so a weight of 0 still leaves r = 0 as a hit.
        weight = f + 2 * g + e + a;
    }
    if (g_pSongListMgr == nullptr) {
        return;
    }
    const std::vector<int32_t>& marked = g_pSongListMgr->GetRandomScenes();
    const std::vector<int32_t>& scenes = g_pSongListMgr->GetScenes();
    const int32_t               r      = m_random() % 100;
    if (r <= weight && !marked.empty()) {
        m_scene = static_cast<uint32_t>(marked[static_cast<size_t>(m_random()) % marked.size()]);
        return;
    }
    // The list's first two scenes are never drawn; the draw stays inside the list.
    constexpr size_t NEVER_DRAWN = 2;
    // Also keeps the modulus below from being zero, and stops the unsigned subtraction from
    // wrapping when the list has fewer than two scenes.
    if (scenes.size() <= NEVER_DRAWN) {
        MRV_LOG_WARNING("random scene: the scene list has %zu scenes, none to draw; scene %u kept",
                        scenes.size(), m_scene);
        return;
    }
    // With ten scenes the remainder is taken by 8, so a draw of 13 gives 2 + 5 = 7, and the result
    // lies between 2 and 9.
    const size_t pick =
        NEVER_DRAWN + static_cast<size_t>(m_random()) % (scenes.size() - NEVER_DRAWN);
    m_scene = static_cast<uint32_t>(scenes[pick]);
}

// --- drop-down forwarders -----------------------------------------------------------------------

void CMusicSelDlg::OnTeamModeListItem(Ctl2D::CCtlEventSink*, int32_t index) {
    // The clicked list itself is not needed, since each drop-down has its own forwarder. The index
    // goes on unchecked, because the item handler does the range check.
    OnTeamModeItem(index);
}

void CMusicSelDlg::OnFormationListItem(Ctl2D::CCtlEventSink*, int32_t index) {
    OnFormationItem(index);
}

void CMusicSelDlg::OnLookerListItem(Ctl2D::CCtlEventSink*, int32_t index) {
    OnLookerItem(index);
}
