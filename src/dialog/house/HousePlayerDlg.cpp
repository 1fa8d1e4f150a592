// The record player's tabs, pages, slots and the song that plays. Each tab keeps its own page
// state; the favourites are ids resolved in the all-songs list when shown.
//
// The one rule: the background music is paused while a song of the dialog may play and resumed
// by a stop or by the dialog's end, never by a tab click.

#include "dialog/house/HousePlayerDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/house/HouseLabelText.h"
#include "gamedata/GameLinks.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"
#include "sound/SoundMgr.h"
#include "system/PackFile.h"

namespace {

constexpr const char* PLAYER_MUSIC_FOLDER   = "music\\";
constexpr const char* PLAYER_ICON_FOLDER    = "Music\\IconsS\\";
// 27 characters and the four of ".ogg" make 31, which leaves one of the 32 bytes for the zero.
constexpr size_t      PLAYER_NAME_MAX       = 27;  // before ".ogg", the 32-byte field's
// This limit and the next bound counts read from a message; a larger count gets the whole message
// refused.
constexpr int32_t     PLAYER_MAX_FAVOURITES = 4096;
constexpr int32_t     PLAYER_MAX_KEY_PAIRS  = 64;
// OnMusicKeyAck reads this many bytes straight into KeyPair::key, so that array must be at least
// this long.
constexpr size_t      PLAYER_KEY_BYTES      = 8;

// Indexed by the Tab value, so the names must stand in the order of the enum.
constexpr const char* TAB_NAMES[CHousePlayerDlg::TAB_COUNT] = {
    "AllMusic", "RecentMusic", "HotMusic", "RecommendMusic", "FavoriteMusic"};

// Points at the manager's own list without copying it. Null when there is no manager, and for the
// favourites, which have no list there; callers have to test for both.
const SongList* ManagerList(CHousePlayerDlg::Tab tab) {
    if (g_pSongListMgr == nullptr) {
        return nullptr;
    }
    const SongModeLists& lists = g_pSongListMgr->GetMode(SongMode::Normal);
    switch (tab) {
        case CHousePlayerDlg::TAB_ALL:
            return &lists.availableKeyboard;
        case CHousePlayerDlg::TAB_NEW:
            return &lists.newKeyboard;
        case CHousePlayerDlg::TAB_HOT:
            return &lists.hotKeyboard;
        case CHousePlayerDlg::TAB_RECOMMEND:
            return &lists.recommendedKeyboard;
        default:
            return nullptr;
    }
}

std::string PlayerSlot(const char* base, int32_t slot) {
    return base + std::to_string(slot + 1);
}

std::string PlayerTriple(int32_t a, int32_t b, int32_t c) {
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d/%d", a, b, c);
    return text;
}

}  // namespace

CHousePlayerDlg::CHousePlayerDlg() {
    SetEffectFlags(true, true, true);
}

CHousePlayerDlg::~CHousePlayerDlg() {
    // The song stops before the house music resumes, so the two do not sound together.
    m_track.Stop();
    ResumeBgm();
    for (TexFrame& frame : m_slotPictures) {
        ReleaseFrame(frame);
    }
    // The layout is closed only if the host still exists and the dialog was created.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// --- lists ------------------------------------------------------------------------------------

int32_t CHousePlayerDlg::SongsOnPage(const PageState& state) {
    // Covers an empty list, and the favourites before their answer has come.
    if (state.count <= 0 || state.page > state.pages) {
        return 0;
    }
    // The last page holds the rest. If SLOTS were 8, 20 songs would leave (20 - 1) % 8 + 1 = 4 on
    // page 3, and 16 songs would give 8 on page 2, where a plain remainder would give 0.
    return state.page < state.pages ? SLOTS : (state.count - 1) % SLOTS + 1;
}

// Finds the song at a position in a tab's list, counted over all its pages. Favourites take a
// second step, since m_favourites holds ids that are looked up in the all-songs list on each call.
// Null therefore means a position out of range, a missing list or an id no longer found, and
// callers skip the slot.
const SongRecord* CHousePlayerDlg::SongAt(Tab tab, int32_t index) const {
    if (index < 0) {
        return nullptr;
    }
    const SongList* const all = ManagerList(TAB_ALL);
    if (tab == TAB_FAVOURITE) {
        if (all == nullptr || static_cast<size_t>(index) >= m_favourites.size()) {
            return nullptr;
        }
        return FindSongById(m_favourites[index], *all);
    }
    const SongList* const list = ManagerList(tab);
    return list != nullptr && static_cast<size_t>(index) < list->size() ? (*list)[index] : nullptr;
}

// The id is the last four decimal digits of the song's number: 1230045 gives 45. FindSongById is
// asked with ids of this form.
int32_t CHousePlayerDlg::SongId(const SongRecord& song) {
    return static_cast<int32_t>(song.GetNumber() % 10000);
}

void CHousePlayerDlg::ResetPage(Tab tab, int32_t count) {
    PageState& state = m_pages[tab];
    state.count      = count;
    state.first      = 0;
    state.page       = 1;
    state.pages      = PageCount(count);
}

// --- building ---------------------------------------------------------------------------------

void CHousePlayerDlg::Create() {
    LoadUIPictures(PICTURES, "record player");
    // Without the layout nothing is bound and the favourites are not requested.
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindUIClick("Close", [this] { Close(); });
    SetCancelControl(FindUIControl("Close"));
    BindUIClick("PageUp", [this] { OnPageUp(); });
    BindUIClick("PageDown", [this] { OnPageDown(); });
    for (int32_t t = 0; t < TAB_COUNT; ++t) {
        const Tab tab = static_cast<Tab>(t);
        // The lambda holds its own copy of the tab, because the loop variable is gone by the time
        // of a click.
        BindUIClick(TAB_NAMES[t], [this, tab] { OnTabClick(tab); });
        SetUIButtonPressed(TAB_NAMES[t], tab == TAB_ALL);
    }
    for (int32_t i = 0; i < SLOTS; ++i) {
        BindUIClick(PlayerSlot("playmusic", i), [this, i] { OnPlayClick(i); });
        BindUIClick(PlayerSlot("stopmusic", i), [this, i] { OnStopClick(i); });
        // ShowPage still writes the producer into this label, the same text as in "artist"; hiding
        // it here keeps it from appearing twice.
        ShowUIControl(PlayerSlot("maker", i), false);
    }
    ShowUIControl("CurrentPage", false);
    ShowUIControl("TotalPage", false);

    // Stops short of the favourites, which the manager has no list for; this relies on
    // TAB_FAVOURITE being the last tab.
    for (int32_t t = 0; t < TAB_FAVOURITE; ++t) {
        const SongList* const list = ManagerList(static_cast<Tab>(t));
        ResetPage(static_cast<Tab>(t), list != nullptr ? static_cast<int32_t>(list->size()) : 0);
    }
    m_pages[TAB_FAVOURITE] = PageState{0, 0, 0, 0};  // until 3020 comes
    m_tab                  = TAB_ALL;
    m_playing              = 0;
    m_playingIndex         = -1;
    ShowPageLabel();
    // The answer arrives later through OnMsg and fills the favourites' state without redrawing;
    // the tab shows them when it is next drawn.
    GameSend(CMsg(MSG_ROOM_SONG_FAVOURITES_REQUEST), 1);
    ShowPage();
}

// --- pages ------------------------------------------------------------------------------------

void CHousePlayerDlg::ClearSlots() {
    for (int32_t i = 0; i < SLOTS; ++i) {
        for (const char* label :
             {"musicname", "musiclevel", "artist", "maker", "notenum", "speed"}) {
            SetUILabelText(PlayerSlot(label, i), "");
        }
        if (auto* const picture =
                dynamic_cast<Ctl2D::CCtlStatic*>(FindUIControl(PlayerSlot("musicpic", i)))) {
            picture->SetPicture(0, nullptr, false);
            picture->Show(false);
        }
        // Comes after SetPicture(0, ...) has taken the texture off the control, which would
        // otherwise be left with a released one.
        ReleaseFrame(m_slotPictures[i]);
        ShowEnableUIControl(PlayerSlot("playmusic", i), false);
        ShowEnableUIControl(PlayerSlot("stopmusic", i), false);
        for (const char* mark : {"new", "hot", "recommend"}) {
            ShowUIControl(PlayerSlot(mark, i), false);
        }
    }
}

// Redraws the current tab's page from its PageState. ClearSlots goes first because the loop just
// switches things on, and slots past the end of the list must stay blank. It reads m_tab,
// m_playing and m_playingIndex, so callers change those before calling it.
void CHousePlayerDlg::ShowPage() {
    ClearSlots();
    SetCurrentPack("Datas\\UI.bin");
    const PageState& state = m_pages[m_tab];
    const int32_t    shown = SongsOnPage(state);
    for (int32_t i = 0; i < shown; ++i) {
        const SongRecord* const song = SongAt(m_tab, state.first + i);
        // A position without a song, such as a favourite that no longer resolves, leaves its slot
        // blank and does not move the others up.
        if (song == nullptr) {
            continue;
        }
        SetUILabelText(PlayerSlot("musicname", i), song->GetTitle());
        SetUILabelText(PlayerSlot("musiclevel", i),
                       PlayerTriple(song->GetLevel(0), song->GetLevel(1), song->GetLevel(2)));
        SetUILabelText(PlayerSlot("artist", i), song->GetProducer());
        SetUILabelText(PlayerSlot("maker", i), song->GetProducer());
        SetUILabelText(PlayerSlot("notenum", i),
                       PlayerTriple(static_cast<int32_t>(song->GetNoteCount(0)),
                                    static_cast<int32_t>(song->GetNoteCount(1)),
                                    static_cast<int32_t>(song->GetNoteCount(2))));
        // Minutes and seconds without padding: 125 seconds read as 2 and 5.
        const int32_t seconds = song->GetSeconds(0);
        char          minutes[16], rest[16];
        std::snprintf(minutes, sizeof minutes, "%d", seconds / 60);
        std::snprintf(rest, sizeof rest, "%d", seconds % 60);
        SetUILabelText(PlayerSlot("speed", i), minutes + Gbk("分") + rest + Gbk("秒"));
        const std::string icon = song->GetIconName();
        // The icon name comes from the song record and is joined to a folder path, so a name that
        // is not a plain file name is not loaded and the slot has no picture.
        if (g_pTextureMgr != nullptr && IsPlainFileName(icon)) {
            // The dialog owns the frame from here on; ClearSlots or the destructor releases it,
            // whether or not the picture control was found.
            m_slotPictures[i] = g_pTextureMgr->LoadFrame(PLAYER_ICON_FOLDER + icon);
            if (auto* const picture =
                    dynamic_cast<Ctl2D::CCtlStatic*>(FindUIControl(PlayerSlot("musicpic", i)))) {
                const TexFrame& f = m_slotPictures[i];
                const DevRect   rect{f.left, f.top, f.right, f.bottom};
                picture->SetPicture(f.texture, &rect, f.flag != 0);
                picture->Show(true);
            }
        }
        // A slot carries one mark at most: new wins over hot, and hot over recommended.
        if (song->IsNew() != 0) {
            ShowUIControl(PlayerSlot("new", i), true);
        } else if (song->IsHot() != 0) {
            ShowUIControl(PlayerSlot("hot", i), true);
        } else if (song->IsRecommended() != 0) {
            ShowUIControl(PlayerSlot("recommend", i), true);
        }
        // m_playingIndex is a position in the tab's list and not a slot, so paging away and back
        // finds the stop button again. If SLOTS were 8, index 10 would be slot 2 of the second
        // page, whose first is 8.
        const bool playsHere = m_playing != 0 && m_playingIndex == state.first + i;
        ShowEnableUIControl(PlayerSlot(playsHere ? "stopmusic" : "playmusic", i), true);
    }
}

void CHousePlayerDlg::ShowPageLabel() {
    const PageState& state = m_pages[m_tab];
    // Create hides this number and the next; the text in "lblPage" shows the same two values
    // together.
    if (auto* const current = dynamic_cast<Ctl2D::CCtlLabel*>(FindUIControl("CurrentPage"))) {
        current->SetNumber(state.page);
    }
    if (auto* const total = dynamic_cast<Ctl2D::CCtlLabel*>(FindUIControl("TotalPage"))) {
        total->SetNumber(state.pages);
    }
    FormatLabelText(FindUIControl("lblPage"), "%d / %d", state.page, state.pages);
}

// Opens a tab on its first page, whatever page it was left on; its count and number of pages stay
// as they were.
void CHousePlayerDlg::OnTabClick(Tab tab) {
    if (tab < 0 || tab >= TAB_COUNT) {
        return;
    }
    m_tab            = tab;
    PageState& state = m_pages[tab];
    state.first      = 0;
    state.page       = 1;
    for (int32_t t = 0; t < TAB_COUNT; ++t) {
        SetUIButtonPressed(TAB_NAMES[t], t == tab);
    }
    // The song stops; the house music stays paused until a stop or the dialog's end.
    m_track.Stop();
    // Cleared before ShowPage: the position belongs to the old tab's list and would otherwise put
    // a stop button beside an unrelated song of the new one.
    m_playing      = 0;
    m_playingIndex = -1;
    ShowPage();
    ShowPageLabel();
}

void CHousePlayerDlg::OnPageUp() {
    PageState& state = m_pages[m_tab];
    // page and first move together, so that first stays (page - 1) * SLOTS. On the first page
    // nothing is redrawn. Paging does not touch the song that plays.
    if (state.page > 1) {
        --state.page;
        state.first -= SLOTS;
        ShowPage();
    }
    ShowPageLabel();
}

void CHousePlayerDlg::OnPageDown() {
    PageState& state = m_pages[m_tab];
    if (state.page < state.pages) {
        ++state.page;
        state.first += SLOTS;
        ShowPage();
    }
    ShowPageLabel();
}

// --- playing ----------------------------------------------------------------------------------

void CHousePlayerDlg::OnPlayClick(int32_t slot) {
    if (slot < 0 || slot >= SLOTS) {
        return;
    }
    const PageState&        state = m_pages[m_tab];
    const int32_t           index = state.first + slot;
    const SongRecord* const song  = SongAt(m_tab, index);
    if (song == nullptr) {
        return;
    }
    // The position tells ShowPage where the stop button belongs, while the id is what PlayChosen
    // looks up, now or when a key arrives later.
    m_playingIndex = index;
    m_chosenSong   = SongId(*song);
    // Turns a stop button still shown on this page back into a play button before the clicked slot
    // gets its own. A song started on another page needs nothing here, since ShowPage works its
    // buttons out from m_playingIndex.
    for (int32_t i = 0; i < SLOTS; ++i) {
        const Ctl2D::CCtlEventSink* const stop = FindUIControl(PlayerSlot("stopmusic", i));
        if (stop != nullptr && stop->IsShownFlag()) {
            ShowEnableUIControl(PlayerSlot("playmusic", i), true);
            ShowEnableUIControl(PlayerSlot("stopmusic", i), false);
        }
    }
    ShowEnableUIControl(PlayerSlot("playmusic", slot), false);
    ShowEnableUIControl(PlayerSlot("stopmusic", slot), true);
    PlayChosen(nullptr);
}

// Starts m_chosenSong, so OnPlayClick must have set it. A null key plays the file as it is; a key
// pair from OnMusicKeyAck goes through PlayEncodedMusic. The refusals at the top return before the
// current track or the house music is touched.
bool CHousePlayerDlg::PlayChosen(const KeyPair* key) {
    // The song is looked up again in the all-songs list: a list the manager lacks plays nothing.
    const SongList* const   all  = ManagerList(TAB_ALL);
    const SongRecord* const song = all != nullptr ? FindSongById(m_chosenSong, *all) : nullptr;
    m_musicFile.clear();
    if (song == nullptr) {
        MRV_LOG_WARNING("song %d is not among the record player's songs; nothing plays",
                        m_chosenSong);
        return false;
    }
    const std::string music = song->GetMusicName();
    // Cuts the last four characters as the extension, without looking at them: "song01.wav"
    // becomes "song01" and then "song01.ogg". A name of four characters or fewer gives an empty
    // base, which the next test refuses.
    const std::string base  = music.size() > 4 ? music.substr(0, music.size() - 4) : std::string();
    if (base.empty() || base.size() > PLAYER_NAME_MAX || !IsPlainFileName(base + ".ogg")) {
        MRV_LOG_WARNING("song %d: the music name \"%s\" is not a plain short file name",
                        m_chosenSong, music.c_str());
        return false;
    }
    m_musicFile = base + ".ogg";
    // Paused once the song has passed its checks, so a refused one does not silence the house.
    PauseBgm();
    m_track.Stop();
    const std::string path = PLAYER_MUSIC_FOLDER + m_musicFile;
    ResetCurrentPack();  // the music folder holds loose files
    const bool started =
        key != nullptr ? m_track.PlayEncodedMusic(path, key->key, key->leading, 0, false, false)
                       : m_track.Play(path, 0, false, false);
    // Makes the interface pack current again after the loose file.
    SetCurrentPack("Datas\\UI.bin");
    // Set even if the track did not start: the house music is paused by now, and m_playing keeps
    // the stop button, which resumes it, in place when the page is redrawn.
    m_playing = 1;
    if (!started) {
        MRV_LOG_WARNING("the record player cannot play %s", path.c_str());
    }
    return started;
}

void CHousePlayerDlg::OnStopClick(int32_t slot) {
    if (slot < 0 || slot >= SLOTS) {
        return;
    }
    // Play buttons come back on the filled slots alone, so a short last page gets none beside its
    // blank slots.
    const int32_t shown = SongsOnPage(m_pages[m_tab]);
    for (int32_t i = 0; i < shown; ++i) {
        ShowEnableUIControl(PlayerSlot("playmusic", i), true);
    }
    ShowEnableUIControl(PlayerSlot("stopmusic", slot), false);
    // The track goes silent before the house music returns.
    m_track.Stop();
    ResumeBgm();
    m_playing      = 0;
    m_playingIndex = -1;
}

void CHousePlayerDlg::PauseBgm() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBGM(true);
    }
    // Remembers that the dialog asked for the pause, so that ResumeBgm has something to undo.
    m_bgmPaused = 1;
}

// Undoes a pause made by this dialog and nothing else. With the flag clear it does nothing, so the
// destructor can call it whether or not a song was played.
void CHousePlayerDlg::ResumeBgm() {
    if (m_bgmPaused != 0 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBGM(false);
    }
    m_bgmPaused = 0;
}

// --- messages ---------------------------------------------------------------------------------

void CHousePlayerDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    // The handlers read the payload after this call, so it does not discard the message's
    // contents.
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_REPLAY_NOTES:
            OnMusicKeyAck(*msg);
            break;
        case MSG_ROOM_SONG_FAVOURITES:
            OnFavoriteListAck(*msg);
            break;
        default:
            break;
    }
}

void CHousePlayerDlg::OnFavoriteListAck(CMsg& msg) {
    int32_t n = 0;
    msg.ReadData(&n, 4);
    // The sign is tested before the cast to size_t, where a negative count would turn huge. Each
    // entry takes 4 bytes: a count of 3 with 10 bytes left is refused, as 10 / 4 is 2. A refused
    // message leaves the earlier favourites in place.
    if (msg.IsBad() || n < 0 || n > PLAYER_MAX_FAVOURITES ||
        static_cast<size_t>(n) > msg.GetRemaining() / 4) {
        MRV_LOG_WARNING("favourite songs: a count of %d does not fit the message; ignored", n);
        return;
    }
    std::vector<int32_t>  ids;
    const SongList* const all = ManagerList(TAB_ALL);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t value = 0;
        msg.ReadData(&value, 4);
        // The message carries ids raised by FAVOURITE_BASE; with it taken off they match what
        // FindSongById expects.
        const int32_t id = static_cast<int32_t>(value - FAVOURITE_BASE);
        // Ids missing from the all-songs list are dropped here, so the count and the pages below
        // cover songs that can be shown. Without a manager the list comes out empty.
        if (all != nullptr && FindSongById(id, *all) != nullptr) {
            ids.push_back(id);
        }
    }
    m_favourites     = std::move(ids);
    PageState& state = m_pages[TAB_FAVOURITE];
    state.count      = static_cast<int32_t>(m_favourites.size());
    state.pages      = PageCount(state.count);
    state.page       = 1;
}

// Reads a 4-byte result, where 0 is success, then a one-byte count and that many pairs of key and
// leading bytes. The reply names no song: the key is used for m_chosenSong, the one last clicked.
void CHousePlayerDlg::OnMusicKeyAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (!msg.IsBad() && result == 0) {
        uint8_t n = 0;
        msg.ReadData(&n, 1);
        KeyPair pair;
        bool    have = false;
        // Each round overwrites the pair, so of three pairs the third is used. A count above the
        // limit skips the loop altogether, and a short read ends it with have set to false.
        for (uint8_t i = 0; i < n && n <= PLAYER_MAX_KEY_PAIRS && !msg.IsBad(); ++i) {
            msg.ReadData(pair.key.data(), PLAYER_KEY_BYTES);
            msg.ReadData(pair.leading.data(), MUSIC_LEADING_SIZE);
            have = !msg.IsBad();
        }
        // Tested before have, so a reply cut off in the middle is logged as short and not as one
        // without a pair.
        if (msg.IsBad() || n > PLAYER_MAX_KEY_PAIRS) {
            MRV_LOG_WARNING("music key reply came short; nothing plays");
        } else if (!have) {
            MRV_LOG_WARNING("music key reply without a key pair; nothing plays");
        } else {
            PlayChosen(&pair);
        }
    }
    // Reached on every outcome, a nonzero result included, so a message box does not stay open
    // after a failure.
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
}

// --- controls ---------------------------------------------------------------------------------

void CHousePlayerDlg::ReleaseFrame(TexFrame& frame) {
    // Texture 0 means the slot holds nothing. The reset below brings the frame back to that state,
    // so ClearSlots and the destructor can both pass over it without releasing a texture twice.
    if (frame.texture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(frame.texture);
    }
    frame = TexFrame{};
}
