// The song dialog's lists: which list a tab shows for the room's play style, device and kind, the
// twelve rows of a page, and the details of the shown song with its preview. Every list is shown
// from its end.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/MusicSelDlg_local.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SysMusic.h"
#include "system/PackFile.h"

namespace {

// Turns the current tab into rows and details. FillList clears the page, sets the difficulty
// controls for the play style and hands over to ShowPage or, on the random tab, to FillRandomRows;
// these call ShowSongInfo for the selected entry. ShowSongInfo looks up the tab's list again, so
// an index passed to it must belong to that list; it also stores the selected song and sets the
// preview's start time. Tab, play style, room kind and keyboard flag steer the choice of list and
// must be set before a fill.
constexpr const char* MUSIC_PREVIEW_FOLDER = "music\\exper\\";

// Level ranges of the random-difficulty categories 0..6.
struct MusicLevelRange {
    // Both ends are inclusive; 0xFFFF, the largest uint16_t, leaves a range open at the top.
    uint16_t low, high;
};
// The ranges overlap, so one song can serve several categories: level 9 falls in categories 1 to
// 5. Level 0 falls in none.
constexpr MusicLevelRange MUSIC_CATEGORY_RANGES[CMusicSelDlg::RANDOM_CATEGORIES] = {
    {1, 5}, {1, 9}, {5, 9}, {1, 0xFFFF}, {5, 0xFFFF}, {9, 0xFFFF}, {13, 0xFFFF}};

// Converted once, on first use, and kept for the whole run, so callers may hold on to the
// reference.
const std::string& MusicMinuteMark() {
    static const std::string mark = Gbk("′");
    return mark;
}
const std::string& MusicSecondMark() {
    static const std::string mark = Gbk("″");
    return mark;
}

// A preview file name from a list file is used only as a plain name inside its folder.
bool IsPlainPreviewName(const std::string& name) {
    // An empty name would leave only the folder, and the dot names, slashes and colon could lead
    // to another folder or drive. "a.mp3" passes, "..\a.mp3" does not.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

// --- lists --------------------------------------------------------------------------------------

const SongList* CMusicSelDlg::GetTabList(int32_t tab) const {
    // Search results and favourites belong to the dialog itself, so they are answered before the
    // manager is needed.
    if (tab == TAB_SEARCH) {
        return &m_searchResults;
    }
    if (tab == TAB_FAVOURITES) {
        return &m_favourites[StyleFavourites()];
    }
    // Null also covers numbers that name no tab, such as 7. Callers have to test for it; this
    // file's callers treat it as an empty list or draw nothing.
    if (g_pSongListMgr == nullptr || tab == TAB_RANDOM || tab < TAB_ALL || tab > TAB_CLASSIC) {
        return nullptr;
    }
    const bool keyboard = m_keyboard != 0;
    SongMode   mode     = SongMode::Normal;
    bool       byDevice = true;
    // The play style is tested before the room kind, so a new-lean room with play style 3 gets the
    // move-up lists. Modes with byDevice false have one list for keyboard and mat alike.
    if (IsMoveUp()) {
        mode = SongMode::MoveUp, byDevice = false;
    } else if (IsDrum()) {
        mode = SongMode::Drum, byDevice = false;
    } else if (m_playStyle == 5 || m_playStyle == 6) {
        mode = SongMode::SixKey;
    } else if (m_roomKind == ROOM_KIND_NEW_LEAN) {
        mode = SongMode::NewLean, byDevice = false;
    }
    const SongModeLists& l = g_pSongListMgr->GetMode(mode);
    switch (tab) {
        case TAB_ALL:
            return byDevice ? (keyboard ? &l.availableKeyboard : &l.availableMat) : &l.available;
        case TAB_NEW:
            return byDevice ? (keyboard ? &l.newKeyboard : &l.newMat) : &l.newSongs;
        case TAB_HOT:
            return byDevice ? (keyboard ? &l.hotKeyboard : &l.hotMat) : &l.hot;
        case TAB_RECOMMENDED:
            return byDevice ? (keyboard ? &l.recommendedKeyboard : &l.recommendedMat)
                            : &l.recommended;
        // Only the classic tab gets here, as the range check above has turned away the other
        // numbers.
        default:
            return byDevice ? (keyboard ? &l.classicKeyboard : &l.classicMat) : &l.classic;
    }
}

const SongList* CMusicSelDlg::StyleMainList() const {
    return GetTabList(TAB_ALL);
}

// Tests style and room kind in the same order as GetTabList; if the two differed, the favourites
// tab would show songs of another mode than its neighbours.
CMusicSelDlg::FavouriteList CMusicSelDlg::StyleFavourites() const {
    if (IsMoveUp()) {
        return FAV_MOVE_UP;
    }
    if (IsDrum()) {
        return FAV_DRUM;
    }
    if (m_playStyle == 5 || m_playStyle == 6) {
        return FAV_SIX_KEY;
    }
    return m_roomKind == ROOM_KIND_NEW_LEAN ? FAV_NEW_LEAN : FAV_NORMAL;
}

// An unknown category or an empty list gives false. With songs of levels 4 and 11, category 0 (1
// to 5) is found but category 2 (5 to 9) is not.
bool CMusicSelDlg::HasRandomSongs(const SongList& songs, uint8_t difficulty, int32_t category) {
    if (category < 0 || category >= CMusicSelDlg::RANDOM_CATEGORIES) {
        return false;
    }
    const MusicLevelRange range = MUSIC_CATEGORY_RANGES[category];
    return std::any_of(songs.begin(), songs.end(), [&](const SongRecord* song) {
        const uint16_t level = song->GetLevel(difficulty);
        return level >= range.low && level <= range.high;
    });
}

bool CMusicSelDlg::HasRandomSongsForStyle(uint8_t difficulty, int32_t category) const {
    if (g_pSongListMgr == nullptr) {
        return false;
    }
    const bool keyboard = m_keyboard != 0;
    // Move-up songs are judged by their first level column whatever difficulty is chosen, just as
    // ShowPage lists them.
    if (IsMoveUp()) {
        return HasRandomSongs(g_pSongListMgr->GetMode(SongMode::MoveUp).available, 0, category);
    }
    if (IsDrum()) {
        return HasRandomSongs(g_pSongListMgr->GetMode(SongMode::Drum).available, difficulty,
                              category);
    }
    const SongModeLists& lists =
        g_pSongListMgr->GetMode(m_playStyle == 5 ? SongMode::SixKey : SongMode::Normal);
    return HasRandomSongs(keyboard ? lists.availableKeyboard : lists.availableMat, difficulty,
                          category);
}

bool CMusicSelDlg::IsDifficultyAllowed(uint16_t channelKind, int32_t difficulty) {
    if (difficulty < 0 || difficulty > 2) {
        return false;
    }
    // The table has a row for the channel kinds 0..4; the match channels past it forbid nothing.
    if (channelKind >= DIFFICULTY_TABLE_ROWS || g_pSongListMgr == nullptr) {
        return true;
    }
    // Each channel kind takes four flags in a row, of which the first three are read here: kind 2
    // with difficulty 1 is flag 2*4+1 = 9.
    return g_pSongListMgr->GetFlag(static_cast<size_t>(channelKind) * 4 +
                                   static_cast<size_t>(difficulty));
}

// Room kinds without a case of their own share code 0.
uint8_t CMusicSelDlg::RoomKindCode(uint8_t roomKind) {
    switch (roomKind) {
        case ROOM_KIND_BEAT_BATTLE:
            return 1;
        case ROOM_KIND_MONSTER_HUNT:
            return 2;
        case ROOM_KIND_NEW_LEAN:
            return 3;
        default:
            return 0;
    }
}

// --- rows ---------------------------------------------------------------------------------------

void CMusicSelDlg::ClearRow(int32_t row) {
    // Rows count from 0 but the control names from 1, so row 0 owns "musiclev_1" and "new1". The
    // row is left disabled, and only the code that fills it enables it again.
    const std::string n = std::to_string(row + 1);
    SetLabelText(MusicRowName(row).c_str(), "");
    SetLabelText(("musiclev_" + n).c_str(), "");
    SetLabelText(("musictime_" + n).c_str(), "");
    Enable(MusicRowName(row).c_str(), false);
    for (const char* icon : {"new", "hot", "recommend", "classical"}) {
        Show((icon + n).c_str(), false);
    }
}

void CMusicSelDlg::FillList(uint8_t difficulty, int32_t pageStart) {
    // OK is enabled before the page is drawn because ShowPage disables it again for an empty list;
    // without this it would stay off after leaving an empty tab.
    Enable("ok", true);
    m_disabledRows = 0;
    for (int32_t row = 0; row < ROWS; ++row) {
        ClearRow(row);
    }
    // The search tab returns before the style windows and difficulty buttons are touched, so those
    // keep their state.
    if (m_tab == TAB_SEARCH) {
        ShowPage(pageStart, m_searchResults, UsesFirstLevel() ? 0 : difficulty);
        return;
    }
    // The column picks which level and length of a song the rows show. It can differ from the
    // chosen difficulty: in the move-up style it is 0 for both buttons.
    int32_t column = difficulty;
    if (IsMoveUp()) {
        Show("winmoveup", true);
        Show("winnormal", false);
        SetChecked("moveupeasy", difficulty == 0);
        SetChecked("moveupnormal", difficulty != 0);
        column = 0;
    } else if (m_roomKind == ROOM_KIND_NEW_LEAN) {
        CheckDifficultyButtons(difficulty);
    } else if (IsDrum()) {
        Show("winmoveup", false);
        Show("winnormal", true);
        column = 0;
    } else {
        Show("winmoveup", false);
        Show("winnormal", true);
        CheckDifficultyButtons(difficulty);
    }
    if (m_tab == TAB_RANDOM) {
        // The difficulty is passed on and not the column, since HasRandomSongsForStyle makes its
        // own choice of column for each style.
        FillRandomRows(difficulty);
        return;
    }
    if (const SongList* const list = GetTabList(m_tab)) {
        ShowPage(pageStart, *list, column);
    }
}

// Offers the random choices in one of three layouts: level ranges for move-up, plain difficulties
// for team modes 1 and 7 outside new-lean rooms, and level ranges limited by the channel
// otherwise. A choice that is not offered leaves its row blank and disabled, and the rows below do
// not move up.
void CMusicSelDlg::FillRandomRows(uint8_t difficulty) {
    const bool normalAllowed = IsDifficultyAllowed(m_channelKind, 1);
    const bool hardAllowed   = IsDifficultyAllowed(m_channelKind, 2);
    const auto row           = [this](int32_t r, const char* utf8) {
        SetLabelText(MusicRowName(r).c_str(), " " + Gbk(utf8));
        Enable(MusicRowName(r).c_str(), true);
    };
    const auto has = [&](int32_t category) { return HasRandomSongsForStyle(difficulty, category); };
    if (IsMoveUp()) {
        const char* const texts[] = {"随机难度 1-5", "随机难度 1-9", "随机难度 5-9",
                                     "随机难度 全部", "随机难度 5级以上"};
        for (int32_t c = 0; c < 5; ++c) {
            if (has(c)) {
                row(c, texts[c]);
            }
        }
        // Row and category part here: row 5 stands for category 6 (13 and up), and category 5 has
        // no row in this style. Rows 0 to 4 match their categories.
        if (has(6)) {
            row(5, "随机难度 13级以上");
        }
    } else if ((m_teamMode == 1 || m_teamMode == 7) && m_roomKind != ROOM_KIND_NEW_LEAN) {
        // These rows name a difficulty, so no level range is tested. Easy is offered without
        // asking the channel table.
        row(0, "随机难度 Easy");
        if (normalAllowed) {
            row(1, "随机难度 Normal");
            SetLabelText(MusicRowName(2).c_str(), "");
        }
        if (hardAllowed) {
            row(2, "随机难度 Hard");
        }
    } else {
        // Here the row number equals the category. The first range needs no permission, the next
        // two need the normal difficulty and the last four need hard.
        if (has(0)) {
            row(0, "随机难度 1-5");
        }
        if (normalAllowed) {
            if (has(1)) {
                row(1, "随机难度 1-9");
            }
            if (has(2)) {
                row(2, "随机难度 5-9");
            }
        }
        if (hardAllowed) {
            const char* const texts[] = {"随机难度 全部", "随机难度 5级以上", "随机难度 9级以上",
                                         "随机难度 13级以上"};
            for (int32_t c = 3; c < RANDOM_ROWS; ++c) {
                if (has(c)) {
                    // Category 3 takes the first text and category 6 the fourth, hence c - 3.
                    row(c, texts[c - 3]);
                }
            }
        }
    }
    if (auto* const page = Label("music_curpage")) {
        page->SetText("1/1");
    }
    // On the random tab the index is stored as the selected song, so each fill goes back to choice
    // 0.
    ShowSongInfo(0);
}

void CMusicSelDlg::ShowPage(int32_t pageStart, const SongList& list, int32_t column) {
    const auto count = static_cast<int32_t>(list.size());
    if (count == 0) {
        Enable("ok", false);
        return;
    }
    // With 30 songs and a page start of 24, i begins at 5: rows 0 to 5 show entries 5 down to 0,
    // and the other six rows find i negative and stay cleared.
    int32_t i = count - 1 - pageStart;
    for (int32_t row = 0; row < ROWS; ++row, --i) {
        if (i < 0 || i >= count) {
            continue;
        }
        const SongRecord& song   = *list[static_cast<size_t>(i)];
        const std::string n      = std::to_string(row + 1);
        const uint32_t    length = song.GetLength(column);
        char              level[16];
        std::snprintf(level, sizeof level, "%02u", static_cast<unsigned>(song.GetLevel(column)));
        char time[16];
        // The length is split as seconds, so 125 reads 02′05″.
        std::snprintf(time, sizeof time, "%02u%s%02u%s", length / 60, MusicMinuteMark().c_str(),
                      length % 60, MusicSecondMark().c_str());
        SetLabelText(MusicRowName(row).c_str(), " " + song.GetTitle());
        SetLabelText(("musiclev_" + n).c_str(), level);
        SetLabelText(("musictime_" + n).c_str(), time);
        Enable(MusicRowName(row).c_str(), true);
        const struct {
            uint8_t     flag;
            const char* icon;
        } marks[] = {{song.IsNew(), "new"},
                     {song.IsHot(), "hot"},
                     {song.IsRecommended(), "recommend"},
                     {song.IsClassic(), "classical"}};
        // The break lets a row carry one mark at most, in the order of the table: a song both new
        // and hot shows "new".
        for (const auto& mark : marks) {
            if (mark.flag != 0) {
                Show((mark.icon + n).c_str(), true);
                break;
            }
        }
    }
    // The selection belongs to the row and not to the song. With 40 songs and row 3 selected,
    // going from page start 0 to 12 moves the details from entry 36 to entry 24. If the row lies
    // past the list's end, the details stay unchanged.
    if (pageStart + m_selectedRow < count) {
        ShowSongInfo(count - 1 - m_selectedRow - pageStart);
    }
}

// --- the shown song -----------------------------------------------------------------------------

void CMusicSelDlg::StopPreview() {
    // The pending start is dropped along with the playing track; otherwise a song chosen less than
    // a second ago could still begin after the stop.
    m_previewStart.reset();
    if (m_previewTrack != nullptr) {
        m_previewTrack->Stop();
    }
    m_previewPlaying = false;
}

void CMusicSelDlg::ResetCirwin() {
    if (m_cirwin != nullptr) {
        m_cirwin->Stop();
    }
}

void CMusicSelDlg::ShowFrames(const std::string& icon, const std::string& label) {
    // The names are recorded before the early return, so GetIconPicture answers even when there is
    // no texture manager or UI to draw with.
    m_iconPicture  = icon;
    m_labelPicture = label;
    if (g_pTextureMgr == nullptr || UI() == nullptr) {
        return;
    }
    // The pack and the folder have to be set before LoadFrame, as the picture names are relative
    // to them.
    SetCurrentPack("Datas\\UI.bin");
    const CPicFolderScope folder("RoomDlg\\");
    m_iconFrame     = g_pTextureMgr->LoadFrame(icon);
    m_labelFrame    = g_pTextureMgr->LoadFrame(label);
    const auto show = [](Ctl2D::CCtlEventSink* control, const TexFrame& frame) {
        // A control that is absent or of another type gives null here and is skipped.
        if (auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(control)) {
            const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
            picture->SetPicture(frame.texture, &rect, frame.flag != 0);
        }
    };
    show(Control("disk"), m_iconFrame);
    show(Control("musicname"), m_labelFrame);
}

void CMusicSelDlg::ShowSongInfo(int32_t index) {
    const SongList* const list  = GetTabList(m_tab);
    const int32_t         count = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    // This must come before the range check: the random tab has no list, so every index would
    // count as out of range.
    if (m_tab == TAB_RANDOM) {
        for (const char* label : {"music_producer", "music_note", "music_time"}) {
            SetLabelText(label, Gbk("随机"));
        }
        // On this tab the member holds the number of the random choice and not a song number, so
        // its readers have to look at the tab as well.
        m_selectedSong = index;
        ShowFrames("Music\\Icons\\random.png", "Music\\Labels\\random.png");
        ResetCirwin();
        StopPreview();
        return;
    }
    if (index < 0 || index >= count) {
        // An empty list, or an index no list holds: nothing to show and nothing to preview.
        for (const char* label : {"music_producer", "music_note", "music_time"}) {
            SetLabelText(label, "");
        }
        ShowFrames("Music\\Icons\\none.png", "Music\\Labels\\none.png");
        ResetCirwin();
        StopPreview();
        return;
    }
    const SongRecord& song = *(*list)[static_cast<size_t>(index)];
    SetLabelText("music_producer", song.GetProducer());
    SetLabelText("music_time", std::to_string(static_cast<int32_t>(song.GetBpm())));
    // Move-up and drum read the note count from the first column, the others from the chosen
    // difficulty.
    SetLabelText("music_note",
                 std::to_string(song.GetNoteCount(UsesFirstLevel() ? 0 : m_difficulty)));
    const std::string preview = song.GetPreviewName();
    if (IsPlainPreviewName(preview)) {
        m_previewPath = MUSIC_PREVIEW_FOLDER + preview;
    } else {
        MRV_LOG_WARNING("song %u: the preview name \"%s\" is not a plain file name; no preview",
                        song.GetNumber(), preview.c_str());
        // Clearing the path keeps the previously shown song's preview from being taken for this
        // one.
        m_previewPath.clear();
    }
    // Each newly shown song starts the wait again, so moving quickly through the rows keeps
    // putting the preview off. The clock must be set by then, because calling an empty
    // std::function throws.
    m_previewStart = m_clock();
    m_selectedSong = static_cast<int32_t>(song.GetNumber());
    ShowFrames("Music\\Icons\\" + song.GetIconName(), "Music\\Labels\\" + song.GetLabelName());
    ResetCirwin();
}
