#pragma once

// The play screen: what the player sees and presses during a song. The play state owns one
// CPlayScreen; it builds the layout on the loading thread (Load2DInterface, no GL), binds the
// screen into the session's services and hooks, and then hands it the frame, the keys and the
// judgement display events. A control a layout lacks is logged once and stays null; every use
// below tests for it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "state/gameplay/StateGameplay_Session.h"
#include "system/TextureMgr.h"

namespace Ctl2D {
class CCtlAvtShow;
class CCtlEventSink;
class CCtlProgressBar;
class CCtlStatic;
class CCtlWindow;
class ICtlEffect;
}  // namespace Ctl2D
class CAvatarModel;

// Everything the build chooses by: the state copies it from the room, the settings and the
// local player before Load2DInterface.
struct PlayScreenSetup {
    uint8_t gameKind = 0, keyMode = 0, showTime = 0;  // as ChoosePlaySelectors gives them
    uint8_t subKind = 0, channelMode = 0;             // 2: the key-music channel
    uint8_t familyBattle = 0, partnerGame = 0;
    uint8_t roomGameKind  = 0;  // the room's own game-kind byte
    // 1 a match, 2 a stage match: their own layouts, no companion and no heal key.
    uint8_t match = 0;
    uint8_t inputMode     = 1;  // 0 dance mat, else keyboard
    bool    plainRoom     = false;
    bool    spectator     = false;
    uint8_t ownSeat       = 0;
    uint8_t noteDirection = 0;  // 0 upward, 1 tilted, 2 downward
    uint8_t notePadPos    = 1;  // 0 left, 1 centre
    uint8_t festiveKind   = 0;  // 0 none, 1 red envelopes, 2 and 3 chocolates and roses
    std::array<uint32_t, 2> rings{};
    // The song header (its title, not its file); an unknown song shows an empty name and level 0.
    std::string              songName;
    uint16_t                 songLevel   = 0;
    float                    songBpm     = 0.0f;
    int32_t                  songSeconds = 0;  // the song's length
    std::vector<std::string> spectators;  // nicknames of the spectator seats, in seat order
    std::array<std::string, 6> seatNames;  // nicknames of the play seats (GBK), for the rank panel
    int32_t                  monsterLife = 0;
    int32_t     ballCount = 0, ballKind = 0;  // the monster hunt's catch balls; -1 count: unlimited
    uint8_t     battleItemChoice = 0;         // 1 pills, 2 dodge, 3 reflect
    int32_t     petKind          = 0;         // 0: no current pet
    uint8_t     petStage         = 0;
    int32_t     babyKind         = 0;  // 0: no baby
    std::string localName;             // GBK
};

// The layout file of the screen for these choices (under the UI pack).
const char* PlayScreenLayout(const PlayScreenSetup& setup);

// What the companion view gets for a pet of this kind and growth stage.
struct PetViewPlacement {
    Vec3  modelOffset{0, 0, 0};
    float companionScale = 2.0f;
    float nodeScale      = 2.5f;
};
PetViewPlacement PetPlacement(int32_t petKind, uint8_t stage);

// The pictures the build loads for later use: show time's lean dial (frame 0 the empty dial,
// 1..15 its steps), the item battle's items (by item number 0..15) and the PK teams' blood bars
// (team 1, team 2) of the round kinds.
constexpr size_t           PLAY_LEAN_FRAMES = 16;
constexpr size_t           PLAY_ITEM_FRAMES = 16;
std::string                LeanDialPicture(size_t frame);
std::string                BattleItemPicture(size_t item);
std::array<const char*, 2> TeamBloodBars(uint8_t gameKind);  // null for other kinds

// The show-time report's judgement log: four 2-bit entries a byte, the first in the low bits.
// Entries are masked to 2 bits so a stray value cannot spill into its neighbours.
std::vector<uint8_t> PackJudgementLog(const std::vector<uint8_t>& log);

// The screen's reach into the rest of the state: cameras, the note engine, sounds, models and
// the chat. Each may be left empty; the screen then skips that side effect.
struct PlayScreenLinks {
    // F2's camera: hold the fixed camera (the main hold in the new-lean sub-kind), or -1 to
    // let the cameras switch by themselves again.
    std::function<void(bool hold, int32_t camera)> fixCamera;
    std::function<void(bool faster)>               noteSpeed;
    std::function<void()>                          laneSet1;  // show time's lanes
    std::function<void()>                          startCameraListB;
    std::function<void(uint16_t key)>              pressShift;  // new-lean shift keys
    std::function<void(bool enable)>               itemSlots;   // the three note item slots
    // The item battle's slots: the item in a slot, which taking empties (0 none); the note
    // board's item effect of an item; the end of the warning blink of a pending item.
    std::function<uint8_t(int32_t slot)> takeItem;
    std::function<void(int32_t item)>    itemEffect;
    std::function<void()>                stopNoteBlink;
    // The companion models, handed to PetShow, which then owns them.
    std::function<CAvatarModel*()> petModel;
    std::function<CAvatarModel*()> babyModel;
    std::function<void()>          startNoteBlink;  // a stored item waits
    std::function<int32_t()>       huntTool;        // the best hunting tool allowed now, -1 none
    // An item landed on a seat's target view: the figure takes the item's look and motion.
    std::function<void(uint8_t seat, uint8_t item)> targetItem;
    // The own seat's dancer is a waiting player of the current round (round kinds).
    std::function<bool()> waitingPlayer;
    // The shared message box for a spectator leaving.
    std::function<void(const std::string& gbk)> messageBox;
    // A match's own item and show key (Space, or Enter on the dance mat): true when it was used.
    std::function<bool()> actionKey;
    // A match's own chains of ended effects; when set, the dance play's chains are not run.
    std::function<void(Ctl2D::ICtlEffect* effect)> effectEnded;
};

// F2's fixed views of the stage (they live as long as the link), and the shared message box.
std::function<void(bool hold, int32_t camera)> PlayFixedCameraLink();
std::function<void(const std::string& gbk)>    PlayMessageBoxLink();

enum class PlaySongTimeOrder : uint8_t { RemainingFirst, LengthFirst };

class CPlayScreen {
public:
    CPlayScreen(CPlaySession& session, PlayScreenSetup setup, PlayScreenLinks links);
    ~CPlayScreen();
    CPlayScreen(const CPlayScreen&)            = delete;
    CPlayScreen& operator=(const CPlayScreen&) = delete;

    // Builds the screen into the state layer; loading thread, no GL. A layout that cannot be
    // read throws the UI manager's CMrvException.
    void Load2DInterface();
    // Fills the session's screen services and hooks with this screen's.
    void Bind(PlayServices& services, PlayHooks& hooks);
    // The modes' hooks the screen shows: item timers and pictures, the defence buttons, the
    // drum panel, the end of show time, the catch balls and the catch key.
    void BindModes(PlayModeHooks& hooks);
    // Per frame, main thread. The screen draws with the UI manager's layers (the state layer and
    // the overlay roots of layer 1); it has no drawing of its own.
    void Step(uint32_t now);
    void StepLevelBars(uint32_t now);
    // The song panel's time: the remaining and the total minutes and seconds.
    // "remaining    length", or once a round is over "length    remaining".
    void ShowSongTime(int32_t          remainingSeconds,
                      PlaySongTimeOrder order = PlaySongTimeOrder::RemainingFirst);
    // A round's song: its length, the clock's first figure until the music runs.
    void ShowSongLength(int32_t seconds);
    void DrawRankPanel(const PlayRankPanel& panel);
    // Show time's song end: the bonus rolls into the energy score; true when there was one.
    bool RollEnergyBonusIn();
    const PlayScreenSetup& GetSetup() const { return m_setup; }

    // The play-screen key handler (also bound to ShortCutWin's key-down listeners); true when
    // the key did something here.
    bool OnKey(uint32_t key, uint32_t modifiers);
    void OnKeyUp(uint32_t key);
    // The item battle's slot: 0 attacks the player ranked just ahead, 2 the one just behind,
    // 1 is the self item (a counter of a pending attack among them). True when it was used.
    bool UseItemSlot(int32_t slot);
    // A row of ChatList (or of FriendChatList while ChatList is off) was picked: the chat line
    // is addressed to its sender.
    void OnChatListPick();
    // The monster hunt: a seat's hit shows its label and hops its hunter's panel; once the
    // label's time is up it fades.
    void ShowSeatHit(uint8_t seat);
    void FadeSeatHit(uint8_t seat);
    // The item battle, each frame: a target view whose figure has stopped moving is hidden, and
    // the panel behind them shows while any still moves.
    void StepItemTargets();

    // --- judgement display events of the note engine --------------------------------------
    void OnFriendPeriod(bool start);
    void OnLeanPeriodStart(int32_t lane);
    void OnLeanPeriodEffect(int32_t position);
    void OnEffectFinished(Ctl2D::ICtlEffect* effect);

    // --- what the key handler keeps ---------------------------------------------------------
    int32_t cameraChoice = -1;  // -1 automatic, 0..5 fixed
    // The heal items left: the state sets it from the player's record and from the server's
    // count (4071); a heal lowers it until the server says otherwise.
    int32_t  healCount     = 0;
    bool     inputEnabled  = true;
    bool     chatActive    = false;
    bool     huntCamera    = false;  // the monster hunt lets the cameras be chosen
    uint8_t  showTimeLevel = 255;    // 255: the gauge reached none
    uint32_t showTimeSpan  = 0;      // ms of groups the running show time covers
    int32_t  showTimeBase  = 0;
    // Dance group lengths in ms from the current group on, for the show-time start.
    std::function<uint32_t(uint32_t group)> groupLength;
    std::array<bool, PLAY_SEATS>            spoken{}, walking{};
    // The lines the player sent (GBK), which Up and Down bring back into the chat line while it
    // has the focus; the chat sender appends to it and sets the restart flag with each line.
    std::vector<std::string> chatHistory;
    bool                     historyRestart = false;
    int32_t                  historyIndex   = 0;
    uint32_t                 itemTime       = 0;  // when the self item began

    // --- what the build made ----------------------------------------------------------------
    Ctl2D::CCtlEventSink* Control(const std::string& name) const;
    Ctl2D::ICtlEffect*    Effect(const std::string& name) const;
    const std::string&    LayoutPath() const { return m_layout; }
    Ctl2D::CCtlEventSink* RingSlot(size_t i) const { return m_ringSlots[i]; }
    // Row 0: the seat panels; rows 1..45: the festive seat controls.
    Ctl2D::CCtlWindow* SeatOverlay(size_t row, size_t slot) const {
        return m_seatOverlay[row][slot];
    }
    uint16_t SongLevel() const { return m_songLevel; }
    // By name for the song intro, looked up once: a name the layout lacks is logged once.
    Ctl2D::CCtlEventSink* LookUp(const std::string& name) { return Find(name); }
    Ctl2D::ICtlEffect*    LookUpFx(const std::string& name) { return FindFx(name); }
    // The loaded pictures; an entry whose picture is missing has texture 0.
    const std::array<TexFrame, PLAY_LEAN_FRAMES>& LeanFrames() const { return m_leanFrames; }
    const PlayLevelDisplay&                       LevelDisplay() const { return m_levelDisplay; }
    const std::array<TexFrame, PLAY_ITEM_FRAMES>& ItemFrames() const { return m_itemFrames; }
    const std::array<std::vector<TexFrame>, 2>&   BloodFrames() const { return m_bloodFrames; }
    // The name tag of dancer slot `slot`: the nickname as plain text in its team colour, the
    // own-seat marker on the local player's; placed each frame where the dancer stands.
    void ShowNameTag(size_t slot, const std::string& name, uint32_t colour, bool own);
    // The slot's name tag, own-seat marker and seat panel out of sight (a reveal's staging).
    void HideSeat(size_t slot, bool nameTag);
    void PlaceNameTag(size_t slot, float x, float y);
    // The name tag of a slot on or off, with the own-seat marker on the local player's.
    void ShowSeatPanel(size_t slot, bool shown, bool own);
    Ctl2D::CCtlWindow* NameTag(size_t slot) const {
        return slot < m_nameTags.size() ? m_nameTags[slot] : nullptr;
    }
    // The text a name label shows, empty for a slot without one.
    std::string NameTagText(size_t slot) const;
    // The spectator list: the names from the first label on, the title while there is one.
    void ShowSpectators(const std::vector<std::string>& names);
    // The server's start of the dance: the play window, full own gauges, an empty rank panel.
    void ShowDanceStart();
    // The fixed-view option holds the first fixed camera from the dance's start on.
    void HoldFirstCamera();
    // Fixed camera `index` held, as F2 would choose it.
    void HoldFixedCamera(int32_t index);
    // The pet cookies: the bar's value, the whole cookies; a cookie made runs its effect.
    void ShowCookies(uint8_t bar, uint8_t cookies, bool made);
    // A picture control shows one frame in place of its animation.
    static void ShowFrame(Ctl2D::CCtlEventSink* control, const TexFrame& frame);

private:
    Ctl2D::CCtlEventSink* Find(const std::string& name, bool logMissing = true);
    Ctl2D::ICtlEffect*    FindFx(const std::string& name, bool finished = false);
    template <class T>
    T*   FindAs(const std::string& name, bool logMissing = true);
    bool OwnGauge() const;
    // The delegates the controls call.
    void KeyDown(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);
    void KeyUp(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);
    void EffectEnd(Ctl2D::ICtlEffect* effect);

    void LoadPictures();
    void BuildRings();
    void BuildSongHeader();
    void BuildChatAndSeats();
    void BuildGauges();
    void BuildShowTime();
    void BuildModePieces();
    void PlaceCompanionView();
    void SetupCompanionView();
    void BuildItemBattle();
    void BuildSeatPanels();
    void BuildFestiveSeatControls();
    void BuildNameTags();
    void PlaceChatArea();

    bool Heal();
    bool StartShowTime();
    void UseStoredItem();
    void UseHuntTool();
    void SendQuickPhrase(uint8_t n);
    void RequestWalk(uint8_t direction);
    bool WaitingPlayer() const;
    void ChatFocus();
    void ChatHistory(uint32_t key);
    void PickRow(Ctl2D::CCtlEventSink* list, int32_t row);
    void LoadFramePictures();
    void ReleaseFramePictures();
    // The first occupied seat whose slot is ranked `offset` from the own slot; -1 for none.
    int32_t RankNeighbour(int32_t offset) const;
    void    SendItemUse(uint8_t target, uint8_t item);
    void    SelfItem(uint8_t item);

    CPlaySession&                                              m_session;
    PlayScreenSetup                                            m_setup;
    PlayScreenLinks                                            m_links;
    std::string                                                m_layout;
    std::unordered_map<std::string, Ctl2D::CCtlEventSink*>     m_controls;
    std::unordered_map<std::string, Ctl2D::ICtlEffect*>        m_effects;
    std::array<Ctl2D::CCtlEventSink*, 2>                       m_ringSlots{};
    std::array<std::array<Ctl2D::CCtlWindow*, PLAY_SEATS>, 46> m_seatOverlay{};
    std::array<Ctl2D::CCtlWindow*, 16>                         m_nameTags{};
    std::array<Ctl2D::CCtlLabel*, 10>                          m_lookers{};
    Ctl2D::CCtlEventSink*                                      m_lookerTitle = nullptr;
    std::array<Ctl2D::CCtlWindow*, PLAY_SEATS>                 m_nameLabels{}, m_ownMarkers{};
    uint16_t                                                   m_songLevel = 0;
    std::array<TexFrame, PLAY_LEAN_FRAMES>                     m_leanFrames{};
    uint32_t                                                   m_energyScore = 0;
    int32_t                                                    m_energyBonus = 0;
    PlayLevelDisplay                                           m_levelDisplay;
    std::array<TexFrame, PLAY_ITEM_FRAMES>                     m_itemFrames{};
    std::array<std::vector<TexFrame>, 2>                       m_bloodFrames;
};
