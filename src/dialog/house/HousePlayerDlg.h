#pragma once

// The house record player: the song manager's songs of kind 1 in pages of four on five tabs
// (all, new, hot, recommended and the server's favourites, 3019/3020), one song at a time from
// its music file while the house's background music is paused. The background music resumes
// when a song is stopped or the dialog goes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "sound/MusicCipher.h"
#include "sound/SysMusic.h"
#include "system/TextureMgr.h"

struct SongRecord;

class CHousePlayerDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT         = "MyHouseDlg\\HousePlayerDlg.xml";
    static constexpr const char* PICTURES       = "MyHouseDlg\\";
    static constexpr int32_t     SLOTS          = 4;
    static constexpr uint32_t    FAVOURITE_BASE = 16777215;  // 3020 carries id + this

    // The tabs, in the order of their page states.
    enum Tab : int32_t { TAB_ALL, TAB_NEW, TAB_HOT, TAB_RECOMMEND, TAB_FAVOURITE, TAB_COUNT };

    CHousePlayerDlg();
    ~CHousePlayerDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    // The page state of a list; 1-based pages, one page for an empty list.
    struct PageState {
        int32_t count = 0, first = 0, pages = 1, page = 1;
    };
    static int32_t PageCount(int32_t songs) { return songs <= 0 ? 1 : (songs - 1) / SLOTS + 1; }
    // Songs on the state's current page: 4 before the last, the rest on it, none past it.
    static int32_t SongsOnPage(const PageState& state);

    Tab                         GetTab() const { return m_tab; }
    const PageState&            GetPageState(Tab tab) const { return m_pages[tab]; }
    const std::vector<int32_t>& GetFavourites() const { return m_favourites; }
    bool                        IsPlaying() const { return m_playing != 0; }
    int32_t                     GetPlayingIndex() const { return m_playingIndex; }
    const std::string&          GetMusicFile() const { return m_musicFile; }

    // Controls, named after what they answer.
    void OnTabClick(Tab tab);
    void OnPageUp();
    void OnPageDown();
    void OnPlayClick(int32_t slot);
    void OnStopClick(int32_t slot);

private:
    friend class CHousePlayerDlgTestAccess;

    // One pair of 2070: the key and the music file's leading bytes.
    struct KeyPair {
        MusicKey                                key{};
        std::array<uint8_t, MUSIC_LEADING_SIZE> leading{};
    };

    void              OnFavoriteListAck(CMsg& msg);
    void              OnMusicKeyAck(CMsg& msg);
    const SongRecord* SongAt(Tab tab, int32_t index) const;
    static int32_t    SongId(const SongRecord& song);
    void              ResetPage(Tab tab, int32_t count);
    // The chosen song from its music file, scrambled when a key is given; false (logged) when
    // the song or its file is not there.
    bool                  PlayChosen(const KeyPair* key);
    void                  PauseBgm();
    void                  ResumeBgm();
    void                  ShowPage();
    void                  ClearSlots();
    void                  ShowPageLabel();
    static void           ReleaseFrame(TexFrame& frame);

    Tab                              m_tab = TAB_ALL;
    std::array<PageState, TAB_COUNT> m_pages{};
    std::vector<int32_t>             m_favourites;
    std::string                      m_musicFile;
    uint8_t                          m_playing      = 0;
    uint8_t                          m_bgmPaused    = 0;
    int32_t                          m_playingIndex = -1;
    CMusicTrack                      m_track;
    std::array<TexFrame, SLOTS>      m_slotPictures{};
    int32_t                          m_chosenSong = -1;
};
