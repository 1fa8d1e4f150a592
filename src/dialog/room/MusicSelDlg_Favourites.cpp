// The song dialog's favourites: the server keeps them. A right click on a row offers to add the
// song (or, on the favourites tab, to remove it); after the server agrees, the dialog asks for
// the whole list again and sorts it into the play styles' favourite lists.

#include "2DControl/CtlStatic.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/MusicSelDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

// Keeps the favourites in step with the server. A right click selects a row and opens one of two
// pop-ups, whose handlers send an add or a remove request. An accepted reply leads to a request
// for the whole list, and the local lists change only when that list arrives, is checked against
// the message size and is split by play style. The tab, page start and selected row are shared
// between these steps, so the remove handler works out its entry afresh from them.
std::optional<std::vector<int32_t>> ReadFavouriteSongs(CMsg& msg) {
    int32_t count = 0;
    msg.ReadData(&count, 4);
    // The count is checked before it sizes the vector, since a negative one would turn into a huge
    // size_t. Dividing the remaining bytes avoids the overflow that multiplying the count could
    // bring: with 10 bytes left, at most 2 songs are accepted. A count of 0 is valid and gives an
    // empty list.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / 4) {
        MRV_LOG_WARNING("favourite songs: a count of %d with %zu bytes after it; ignored", count,
                        msg.GetRemaining());
        return std::nullopt;
    }
    std::vector<int32_t> songs(static_cast<size_t>(count));
    msg.ReadData(songs.data(), songs.size() * 4);
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return songs;
}

// --- favourites ---------------------------------------------------------------------------------

void CMusicSelDlg::OnSongRightClick(int32_t row) {
    if (row < 0 || row >= ROWS) {
        return;
    }
    for (int32_t r = 0; r < ROWS; ++r) {
        SetChecked(MusicRowName(r).c_str(), r == row);
    }
    m_selectedRow               = row;
    const SongList* const list  = GetTabList(m_tab);
    const int32_t         count = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    // Rows run from the list's end: in a list of 40, row 2 of the page starting at 12 is entry
    // 40-1-2-12 = 25. The random tab has no list, so its count is 0 and the details stay as they
    // are.
    if (m_pageStart + row < count) {
        ShowSongInfo(count - 1 - row - m_pageStart);
    }
    const char* pop = nullptr;
    if (m_tab == TAB_FAVOURITES) {
        pop = "Pop_Del";
    } else if (m_tab != TAB_RANDOM) {
        pop = "Pop_Add";
    }
    // The random tab leaves pop null, because its rows stand for difficulty choices and not for
    // songs. Search results get the add pop-up like the other song tabs.
    if (pop != nullptr) {
        if (auto* const window = dynamic_cast<Ctl2D::CCtlStatic*>(Control(pop))) {
            window->MoveToCursor();
        }
        Show(pop, true);
        Enable(pop, true);
    }
}

void CMusicSelDlg::OnAddFavourite() {
    Show("Pop_Add", false);
    CMsg          request(MSG_ROOM_SONG_FAVOURITE_ADD);
    // The song is the one ShowSongInfo stored last, which the right click has just set for a row
    // that holds a song.
    const int32_t song = MusicSongOnWire(m_selectedSong);
    request.WriteData(&song, 4);
    GameSend(request, 1);
}

void CMusicSelDlg::OnRemoveFavourite() {
    Show("Pop_Del", false);
    const SongList& list  = m_favourites[StyleFavourites()];
    const auto      count = static_cast<int32_t>(list.size());
    // The favourites may have been rebuilt since the pop-up opened, so the position is checked
    // again before it is used as an index.
    if (m_pageStart + m_selectedRow >= count) {
        return;
    }
    const SongRecord& song = *list[static_cast<size_t>(count - 1 - m_selectedRow - m_pageStart)];
    CMsg              request(MSG_ROOM_SONG_FAVOURITE_REMOVE);
    const int32_t     wire = MusicSongOnWire(static_cast<int32_t>(song.GetNumber()));
    request.WriteData(&wire, 4);
    GameSend(request, 1);
}

void CMusicSelDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_ROOM_SONG_FAVOURITE_ADD_REPLY:
        case MSG_ROOM_SONG_FAVOURITE_REMOVE_REPLY: {
            int32_t result = -1;
            msg->ReadData(&result, 4);
            if (msg->IsBad()) {
                MRV_LOG_WARNING("favourite reply %u without its result; ignored", msg->GetID());
                return;
            }
            // Any result but 0 leaves the lists and the page as they were.
            if (result != 0) {
                return;
            }
            GameSend(CMsg(MSG_ROOM_SONG_FAVOURITES_REQUEST), 1);
            if (msg->GetID() == MSG_ROOM_SONG_FAVOURITE_REMOVE_REPLY) {
                FillList(m_difficulty, m_pageStart);
            }
            return;
        }
        case MSG_ROOM_SONG_FAVOURITES:
            // An unreadable list keeps the present favourites, while a valid empty one clears
            // them.
            if (const std::optional<std::vector<int32_t>> songs = ReadFavouriteSongs(*msg)) {
                RebuildFavourites(*songs);
            }
            return;
        default:
            return;
    }
}

// Replaces all favourite lists at once. A song enters the list of every mode that offers it, and
// one that no mode offers is dropped. The message's order is kept, so its last song comes out on
// the first row. The entries point to the song list manager's records and are not owned here.
void CMusicSelDlg::RebuildFavourites(const std::vector<int32_t>& songs) {
    for (SongList& list : m_favourites) {
        list.clear();
    }
    if (g_pSongListMgr != nullptr) {
        const bool           keyboard = m_keyboard != 0;
        const SongModeLists& sixKey   = g_pSongListMgr->GetMode(SongMode::SixKey);
        const SongModeLists& normal   = g_pSongListMgr->GetMode(SongMode::Normal);
        const std::pair<const SongList*, FavouriteList> lists[] = {
            {&g_pSongListMgr->GetMode(SongMode::NewLean).available, FAV_NEW_LEAN},
            {&g_pSongListMgr->GetMode(SongMode::MoveUp).available, FAV_MOVE_UP},
            {&g_pSongListMgr->GetMode(SongMode::Drum).available, FAV_DRUM},
            {keyboard ? &sixKey.availableKeyboard : &sixKey.availableMat, FAV_SIX_KEY},
            {keyboard ? &normal.availableKeyboard : &normal.availableMat, FAV_NORMAL},
        };
        for (const int32_t wire : songs) {
            // Wrapping, as the wire's arithmetic does: a value below the mark names no song.
            const auto number = static_cast<int32_t>(static_cast<uint32_t>(wire) - ROOM_SONG_MARK);
            for (const auto& [list, favourites] : lists) {
                if (SongRecord* const song = FindSongById(number, *list)) {
                    m_favourites[favourites].push_back(song);
                }
            }
        }
    }
    if (IsDrum()) {
        TakeDifficultyFromButtons();
        OnSongClick(m_selectedRow);
        FillList(m_difficulty, m_pageStart);
        UpdatePageLabel();
    } else {
        FillList(m_difficulty, m_pageStart);
    }
}
