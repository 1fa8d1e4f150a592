#pragma once

// The room master's settings dialog: the song and its difficulty, the team mode with its play
// style, the formation, the spectator places and the stage scene. Songs are listed in pages of
// twelve rows under tabs (all, random difficulty, favourites kept by the server, new, hot,
// recommended, classic) and a keyword search; the shown song's preview starts one second after
// it was chosen. OK sends the whole room setting and closes.
//
// The dialog starts from the room record and reads the song list manager's lists; it never owns
// a song record. Every list is shown from its end: row r of the page that starts at p shows
// entry count-1-(p+r).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/room/SongListMgr.h"
#include "system/TextureMgr.h"

class CMusicTrack;
class CRoomData;
namespace Ctl2D {
class CCtl3StateButton;
class CCtlComboButton;
class CCtlLabel;
class CEftAlphaBlend;
}  // namespace Ctl2D

// Reads the favourites list (3020): a count and that many songs as they travel; nullopt (logged)
// when the count does not fit the body.
std::optional<std::vector<int32_t>> ReadFavouriteSongs(CMsg& msg);

class CMusicSelDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT                = "RoomDlg\\MusicSelDlg.xml";
    static constexpr const char* POP_LAYOUT            = "RoomDlg\\MusicPop.xml";
    static constexpr int         ROWS                  = 12;
    static constexpr int         TAB_BUTTONS           = 7;
    static constexpr int         RANDOM_ROWS           = 7;
    static constexpr uint32_t    PREVIEW_DELAY_MS      = 1000;
    static constexpr size_t      KEYWORD_BYTES         = 49;
    static constexpr size_t      NAME_BYTES            = 99;
    static constexpr int32_t     RANDOM_CATEGORIES     = 7;
    static constexpr uint16_t    DIFFICULTY_TABLE_ROWS = 5;  // channel kinds 0..4
    static constexpr int32_t     SCENE_ITEM_256        = 100978;
    static constexpr int32_t     SCENE_ITEM_257        = 100977;
    static constexpr uint32_t    SCENE_SPECIAL_A       = 256;
    static constexpr uint32_t    SCENE_SPECIAL_B       = 257;
    static constexpr int32_t     SCENE_MONSTER_HUNT    = 38;
    static constexpr int32_t     SCENE_NEW_LEAN        = 37;
    static constexpr int32_t     MODE_LABEL_MOVE_UP    = 8;

    enum Tab : int32_t {
        TAB_ALL         = 0,
        TAB_RANDOM      = 1,
        TAB_FAVOURITES  = 2,
        TAB_NEW         = 3,
        TAB_HOT         = 4,
        TAB_RECOMMENDED = 5,
        TAB_CLASSIC     = 6,
        TAB_SEARCH      = 8,
    };
    enum FavouriteList { FAV_NORMAL, FAV_MOVE_UP, FAV_DRUM, FAV_SIX_KEY, FAV_NEW_LEAN, FAV_COUNT };

    CMusicSelDlg();
    ~CMusicSelDlg() override;

    // Whether the room state's song button may open the dialog now: only for the master, not
    // while one is open, and never for a new-lean room on the dance mat (`refusal` then holds the
    // UTF-8 text to show; it stays empty when the button is simply idle).
    static bool CanOpen(const CRoomData& room, bool dialogOpen, std::string* refusal = nullptr);

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override { OnClose(); }

    // The player's actions, as the controls call them (rows and tab buttons by number).
    void OnOk();
    void OnClose();
    void OnPrevPage();
    void OnNextPage();
    void OnTabClick(int32_t tab);   // 0..6
    void OnSongClick(int32_t row);  // 0..11
    void OnSongWheel(int32_t step);
    void OnSongRightClick(int32_t row);
    void OnDifficultyClick(const std::string& button);  // "easy", "moveupnormal", ...
    void OnAddFavourite();
    void OnRemoveFavourite();
    void OnSearchClick();
    void OnSearchEnter();
    void SetSearchText(const std::string& gbk);
    // The pickers (mode, formation, spectators, scene); a button by its control name, "" for the
    // call without a sender.
    void    OnTeamModeButton(const std::string& sender);
    void    OnTeamModeItem(int32_t item);
    void    OnFormationButton(const std::string& sender);
    void    OnFormationItem(int32_t item);
    void    OnLookerButton(const std::string& sender);
    void    OnLookerItem(int32_t item);
    void    OnSceneButton(const std::string& sender);
    int32_t GetModeLabelIndex() const;

    // Fills the twelve rows of the tab's page.
    void FillList(uint8_t difficulty, int32_t pageStart);
    // Shows one entry of the tab's list; an index no list holds empties the details.
    void ShowSongInfo(int32_t index);
    void UpdatePageLabel();
    void DisableSongRows();
    void EnableSongRows();

    // Injected time and chance: the local clock in milliseconds, the C run time's draw.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetRandom(std::function<int()> draw) { m_random = std::move(draw); }

    // The list a tab shows for the room's play style, device and kind; null for the random tab.
    const SongList* GetTabList(int32_t tab) const;
    // True when some song of the list has at the difficulty a level in the category's range.
    static bool HasRandomSongs(const SongList& songs, uint8_t difficulty, int32_t category);
    // The channel difficulty table: whether difficulty d may be chosen in the channel kind. A
    // kind past the table's five rows forbids nothing.
    static bool IsDifficultyAllowed(uint16_t channelKind, int32_t difficulty);
    // The wire's room-kind code of a room kind.
    static uint8_t RoomKindCode(uint8_t roomKind);
    // The three mode bytes (team mode, play style, team-mode-4 flag) of a mode index.
    static std::array<uint8_t, 3> ModeBytes(uint8_t modeIndex);
    static const char*            SceneName(int32_t scene);  // UTF-8; "" past the table

    int32_t            GetTab() const { return m_tab; }
    int32_t            GetPageStart() const { return m_pageStart; }
    int32_t            GetSelectedRow() const { return m_selectedRow; }
    int32_t            GetRandomRow() const { return m_randomRow; }
    int32_t            GetSelectedSong() const { return m_selectedSong; }
    uint8_t            GetDifficulty() const { return m_difficulty; }
    bool               IsListEmpty() const { return m_listEmpty != 0; }
    bool               IsPreviewPending() const { return m_previewStart.has_value(); }
    const std::string& GetPreviewPath() const { return m_previewPath; }
    bool               IsPreviewPlaying() const { return m_previewPlaying; }
    const std::string& GetIconPicture() const { return m_iconPicture; }
    const std::string& GetPageText() const { return m_pageText; }
    const std::string& GetScenePicture() const { return m_scenePicture; }
    const std::string& GetSceneNameShown() const { return m_sceneName; }  // UTF-8
    int32_t            GetModeLabelShown() const { return m_modeLabelShown; }
    uint8_t            GetModeIndex() const { return m_modeIndex; }
    uint8_t            GetTeamMode() const { return m_teamMode; }
    uint8_t            GetPlayStyle() const { return m_playStyle; }
    uint8_t            GetTeamMode4() const { return m_teamMode4; }
    int32_t            GetFormation() const { return m_formation; }
    uint8_t            GetRandomFormation() const { return m_randomFormation; }
    int32_t            GetFormationChoice() const { return m_formationChoice; }
    int32_t            GetSpectators() const { return m_spectators; }
    uint32_t           GetScene() const { return m_scene; }
    uint8_t            GetRandomScene() const { return m_randomScene; }
    int32_t            GetScenePosition() const { return m_scenePosition; }
    int32_t            GetOwnedSpecialScenes() const { return m_ownedSpecialScenes; }
    const SongList&    GetFavourites(FavouriteList list) const { return m_favourites[list]; }
    const SongList&    GetSearchResults() const { return m_searchResults; }

private:
    // Lists
    const SongList* StyleMainList() const;  // the play style's tab-0 list
    FavouriteList   StyleFavourites() const;
    bool            IsMoveUp() const { return m_playStyle == 3; }
    bool            IsDrum() const { return m_playStyle == 4; }
    bool            UsesFirstLevel() const { return IsMoveUp() || IsDrum(); }
    bool            HasRandomSongsForStyle(uint8_t difficulty, int32_t category) const;
    void            ShowPage(int32_t pageStart, const SongList& list, int32_t column);
    void            FillRandomRows(uint8_t difficulty);
    void            SelectInList(const SongList* list);
    void            SearchSongs(const std::string& keyword);
    void            RebuildFavourites(const std::vector<int32_t>& songs);
    void            TakeDifficultyFromButtons();
    void            ClearRow(int32_t row);
    void            ShowFrames(const std::string& icon, const std::string& label);
    void            ResetCirwin();
    void            StopPreview();
    std::string     SearchText() const;

    // Controls
    void    BindControls();
    void    BindPickerControls();
    void    ApplyModeFromRoom();
    void    ShowModeLabel(int32_t frame);
    void    ShowScene(int32_t position);
    void    ShowSceneStart();
    void    SetScenePicture(const std::string& animation, const char* nameUtf8);
    void    PickRandomScene();
    int32_t SceneCount() const;
    void    CheckTab(int32_t tab);
    void    EnableTabs(bool enabled);
    void    CheckDifficultyButtons(int32_t difficulty);
    void    CloseDropDownsRule();
    void    WriteRoomSongDialogValues(int32_t lastSong);

    Ctl2D::CCtlEventSink*    Control(const char* name) const;
    Ctl2D::CCtl3StateButton* Button(const char* name) const;
    Ctl2D::CCtlLabel*        Label(const char* name) const;
    void                     Show(const char* name, bool shown) const;
    void                     Enable(const char* name, bool enabled) const;
    void                     SetChecked(const char* name, bool checked) const;
    bool                     IsShown(const char* name) const;
    void                     SetLabelText(const char* name, const std::string& gbk) const;

    // Delegate forwarders
    void OnCommand(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnRowRightDown(Ctl2D::CCtlEventSink* sender, int32_t value);
    void OnSearchBoxEnter(Ctl2D::CCtlEventSink* sender);
    void OnWheel(Ctl2D::CCtlEventSink* sender, int32_t delta);
    void OnTeamModeListItem(Ctl2D::CCtlEventSink* sender, int32_t index);
    void OnFormationListItem(Ctl2D::CCtlEventSink* sender, int32_t index);
    void OnLookerListItem(Ctl2D::CCtlEventSink* sender, int32_t index);

    std::string                  m_previewPath;
    bool                         m_previewPlaying = false;
    std::optional<uint32_t>      m_previewStart;
    std::unique_ptr<CMusicTrack> m_previewTrack;
    int32_t                      m_selectedSong = 0;
    uint8_t                      m_difficulty   = 0;
    int32_t                      m_tab          = TAB_ALL;
    int32_t                      m_selectedRow  = 0;
    int32_t                      m_randomRow    = 0;
    uint8_t                      m_listEmpty    = 0;
    int32_t                      m_pageStart    = 0;
    uint16_t                     m_channelKind  = 0;
    uint8_t                      m_roomKind     = 0;
    uint8_t                      m_keyboard     = 1;
    // The pickers
    uint32_t              m_scene              = 0;
    uint8_t               m_randomScene        = 0;
    int32_t               m_scenePosition      = 0;
    int32_t               m_spectators         = 10;
    int32_t               m_formation          = 0;
    uint8_t               m_randomFormation    = 0;
    int32_t               m_formationChoice    = 0;
    uint8_t               m_modeIndex          = 0;
    uint8_t               m_teamMode           = 0;
    uint8_t               m_playStyle          = 0;
    uint8_t               m_teamMode4          = 0;
    int32_t               m_ownedSpecialScenes = 0;
    bool                  m_owns256            = false;  // item 100978
    bool                  m_owns257            = false;  // item 100977
    TexFrame              m_labelFrame;
    TexFrame              m_iconFrame;
    std::vector<TexFrame> m_modeLabelFrames;

    Ctl2D::CEftAlphaBlend*          m_cirwin = nullptr;
    std::array<SongList, FAV_COUNT> m_favourites;
    std::string                     m_keyword;
    SongList                        m_searchResults;
    int32_t                         m_disabledRows = 0;
    std::string                     m_searchText;   // the box's text when there is no box
    std::string                     m_iconPicture;  // what the details show, for the record
    std::string                     m_labelPicture;
    std::string                     m_pageText;
    std::string                     m_scenePicture;
    std::string                     m_sceneName;
    int32_t                         m_modeLabelShown = -1;

    std::function<uint32_t()> m_clock;
    std::function<int()>      m_random;
};
