#pragma once

// The note engine of one play: here its chart. The engine unwraps the chart's container, reads
// the chosen level into packages, prepares it for the room (lane permutations, drum pads,
// move-up measures, bubble, item, pet, reverse and marked notes) and, for key music, loads
// the key-sound bank. The clock, judgement and drawing of a play build on these tables.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "note/KeySoundBank.h"
#include "note/NoteChart.h"
#include "note/NoteContainer.h"
#include "note/NoteEffectLayer.h"
#include "note/NotePackage.h"
#include "note/NotePlay.h"
#include "platform/Delegate.h"
#include "platform/RenderDevice.h"
#include "script/NoteJudge.h"

class CMsg;
class CMtRandom;
namespace Ctl2D {
class CCtlSprite;
}
struct DevRect;
struct Matrix;
class ILocalTime;
class INoteSoundOutput;

constexpr int32_t NOTE_MAX_NOTES         = 3999;  // note records of a level
constexpr int32_t NOTE_RECORD_BYTES      = 11;
constexpr int32_t NOTE_TIME_RECORDS      = 4000;
constexpr int32_t NOTE_MAX_MEASURES      = 500;  // dance charts
constexpr int32_t NOTE_MAX_NUVO_MEASURES = 300;  // key music
constexpr int32_t NOTE_PATH_CHARS        = 256;
constexpr int32_t NOTE_REVERSE_MAX       = 60;
constexpr int32_t NOTE_LONG_START_VALUE  = 800;  // tick-table values of long-note starts and ends
constexpr int32_t NOTE_LONG_END_VALUE    = 900;

// Lane permutation words (low 16 bits of the lane option).
constexpr uint32_t LANE_OPTION_MIRROR      = 1;
constexpr uint32_t LANE_OPTION_RANDOM      = 16;
constexpr uint32_t LANE_OPTION_PER_MEASURE = 256;

// Note record bytes written by the loaders.
constexpr int NOTE_RECORD_MARK1  = 3;
constexpr int NOTE_RECORD_MARK2  = 4;
constexpr int NOTE_RECORD_MARK3  = 5;
constexpr int NOTE_RECORD_BONUS  = 7;
constexpr int NOTE_RECORD_BUBBLE = 9;

// What the loaders read of the room, the local player and the settings. The play state fills
// it from the room record, the player's record and the settings before loading.
struct SNoteRoomInputs {
    uint8_t  keyMode         = 0;
    uint8_t  teamMode        = 0;
    uint8_t  showTime        = 0;
    uint8_t  boardStyle      = 0;
    uint8_t  roomByte7522    = 0;  // set by room message 7522; 0 in a plain dance room
    uint32_t lanePermutation = 0;  // 1 mirror, 16 random, 256 random per measure
    uint8_t  itemNoteCount   = 0;
    int32_t  petNoteCount    = 0;
    uint8_t  markCounts[3]   = {};
    uint32_t bonusFlag       = 0;
    int32_t  playerSeed      = 0;  // the local player's seed value
    int32_t  gameOption      = 0;  // the settings' option; 3 enables the bonus note

    // What play reads.
    uint8_t keySoundByte     = 0;  // 1: presses play the note's key sound; 0: notes sound alone
    uint8_t subKind          = 0;  // 2: wide windows and the shield counter
    uint8_t channelKind      = 0;
    uint8_t lineFlag         = 0;  // settings: judgement line at 482 instead of 484
    uint8_t noteDirection    = 0;  // settings: 0 upward, 1 tilted, 2 downward
    uint8_t padPosition      = 0;  // settings: 0 left, else centre
    uint8_t moveUpLockOption = 0;
    uint8_t mark4Option      = 0;
    uint8_t bonusOption      = 0;
    uint8_t gamePhase        = 0;
    uint8_t drumKit          = 0;  // 0..4
    int32_t petKind          = 0;  // the local player's current pet; 0 none
    int32_t petLevel         = 0;
    uint8_t hiddenTestFlag   = 0;  // the chat system's hidden switch for script auto-play

    // What the lane field reads.
    uint8_t noteTransparency = 255;  // settings: alpha of the boards
    uint8_t eventWindow      = 0;    // the started game carries an event window
    uint8_t auxMode          = 0;    // must be 0 for the event window
};

// The board pictures of the lane field, loaded once per engine.
enum NoteBoardTexture : int32_t {
    BOARD_STANDARD_UP,    // notes_board1.png
    BOARD_STANDARD_DOWN,  // notes_board7.png
    BOARD_SIX_UP,         // notes_board6.png
    BOARD_SIX_DOWN,       // notes_board6_down.png
    BOARD_DEGREE_UP,
    BOARD_DEGREE_DOWN,
    BOARD_HUNT_UP,
    BOARD_HUNT_DOWN,
    BOARD_ITEM_UP,    // notes_board4.png
    BOARD_ITEM_DOWN,  // notes_board5.png
    BOARD_DRUM,
    BOARD_DRUM_BOOST,
    BOARD_MOVEUP,
    BOARD_MOVEUP_KEY0,  // held keys of lanes 0, 2, 3, 5
    BOARD_MOVEUP_KEY1,  // held keys of lanes 1 and 4
    BOARD_FLASH1,       // lane flashes 1..4 of the direction
    BOARD_FLASH2,
    BOARD_FLASH3,
    BOARD_FLASH4,
    BOARD_MISS,
    BOARD_ITEM_ICON0,  // "Items\Item%d.png", 16 of them
    BOARD_ITEM_BACK = BOARD_ITEM_ICON0 + 16,  // "Items\ItemBack.png"
    BOARD_NUVO_FRAME,                          // the key-music board: frame and overlay
    BOARD_NUVO_OVERLAY,
    BOARD_NUVO_LINE1,
    BOARD_NUVO_LINE2,
    BOARD_NUVO_BEAM_EVEN,  // lane beams of lanes 0, 2, 4, 6
    BOARD_NUVO_BEAM_ODD,   // lanes 1 and 5
    BOARD_NUVO_BEAM_MID,   // lane 3
    BOARD_MEDICINE,
    BOARD_TILT_LAYER1,   // notes_board2.png: the tilted board's first scrolling layer
    BOARD_TILT_SIX,      // six_notes_board2.png
    BOARD_TILT_DEGREE,   // a second handle of notes_board2.png
    BOARD_TILT_LAYER2,   // notes_board3.png
    BOARD_LEAN_LEFT,     // notes_board_newleanL.png
    BOARD_LEAN_CENTRE,   // notes_board_newleanC.png
    BOARD_LEAN_RIGHT,    // notes_board_newleanR.png
    BOARD_LEAN_SHADOW,   // notes_board_shadow.png
    BOARD_TEXTURE_COUNT,
};

using NoteRecord = std::array<uint8_t, NOTE_RECORD_BYTES>;

struct SNoteTime {
    int32_t measure     = 0;
    int32_t tick        = 0;
    int32_t laneChannel = 0;
};

// Key mode 2: one row per tick that has lane events.
struct STickRow {
    int32_t measure             = 0;
    int32_t tick                = 0;
    int32_t chordCode           = 0;
    int32_t values[NOTE_LANES]  = {};  // lane channels 2..8: note index, 800, 900 or 0
    int32_t reverse[NOTE_LANES] = {};  // 16 where the note is a reverse note
};

// The highest channel that is a note lane in a key mode.
uint8_t LastLaneChannelForKeyMode(uint8_t keyMode);

// How tall the key-music extra pictures are drawn, 0..5: the play's F3 and F4 keys change it and
// it stays for the next songs.
inline uint8_t g_keyMusicStretch = 0;
constexpr uint8_t KEY_MUSIC_STRETCH_MAX = 5;

class CNewNote {
public:
    CNewNote();
    virtual ~CNewNote();
    CNewNote(const CNewNote&)            = delete;
    CNewNote& operator=(const CNewNote&) = delete;

    // Set by the play state before loading.
    void SetRoomInputs(const SNoteRoomInputs& inputs);
    const SNoteRoomInputs& GetRoomInputs() const { return m_room; }
    void SetLevel(int32_t level) { m_level = level; }
    void SetSongId(int32_t songId) { m_songId = songId; }
    void SetLaneOption(uint32_t option) { m_laneOption = option; }
    void SetRandomSeed(int32_t seed) { m_randomSeed = seed; }
    int32_t GetRandomSeed() const { return m_randomSeed; }
    // Key music: the chart's and the bank's container headers (84 bytes each, not changed).
    void SetContainerHeaders(const uint8_t* chartHeader, const uint8_t* bankHeader);
    // Where a key-music load registers its key sounds (the sound manager); the engine's own
    // bank when none is set.
    void SetKeySoundSink(IKeySoundSink* sink) { m_keySoundSink = sink; }
    void SetMtRandom(CMtRandom* random) {
        m_mtRandom = random;
        m_effectLayer.SetRandom(random);
    }

    // Loading. The dance loaders throw CMrvException for a damaged container or chart tag.
    bool LoadNote(const char* songPath, const uint8_t* header, int32_t unused1 = 0,
                  int32_t unused2 = 0);
    bool LoadNote(const char* songPath);  // the tutorial: the header is in the file
    bool LoadNuvoNote(const char* songPath);

    static bool DecodeVAD(const char* path, std::vector<uint8_t>& payload, const uint8_t* header);
    static bool DecodeVOV(const char* path, std::vector<uint8_t>& payload, const uint8_t* header);

    // The loaders after the container: a dance chart's payload (server or tutorial rules),
    // and a key-music chart's, which then loads its bank.
    enum class LoadRules { Server, Tutorial };
    bool LoadChartPayload(std::vector<uint8_t> payload, LoadRules rules);
    bool ParseNuvoChart(const char* path, std::vector<uint8_t> payload);
    // `usedSecondPart`: 1000 flags by 0-based second-part sample number.
    bool LoadKeySoundBank(const char* chartPath, const uint8_t* usedSecondPart);

    void ShuffleLanes(int32_t firstMeasure, int32_t lastMeasure);
    void SwapChannels(int32_t slotA, int32_t slotB);
    void ShuffleLanesPerMeasure();
    void TrackHeldLanes(int32_t firstEvent, const CNotePackage& package);
    void ReleaseChart();  // frees the tables and releases the key sounds

    // The chart.
    int32_t             GetLevel() const { return m_level; }
    int32_t             GetNoteCount() const;
    int32_t             GetMeasureCount() const;
    int32_t             GetSongTime() const;
    float               GetStartTempo() const { return m_header.tempo; }
    int32_t             GetEndTick() const { return m_endTick; }
    int32_t             GetHighestChannel() const { return m_highestChannel; }
    int32_t             GetAssignedNotes() const { return m_nextNoteIndex; }
    uint8_t             GetLastLaneChannel() const { return m_lastLaneChannel; }
    const std::string&  GetChartPath() const { return m_chartPath; }
    const SChartHeader& GetChartHeader() const { return m_header; }
    CNotePackage*       GetPackage(int32_t measure, int32_t channel) const;
    CNotePackage*       GetPackageAt(int32_t slot) const;
    CNotePackage*       GetLaneCopy(int32_t measure, int32_t lane) const;
    int32_t             GetSlotCount() const { return static_cast<int32_t>(m_packages.size()); }
    const NoteRecord&   GetNoteRecord(int32_t index) const { return m_noteRecords[index]; }
    const SNoteTime&    GetNoteTime(int32_t index) const { return m_noteTimes[index]; }
    uint32_t            GetFirstLaneSound(int32_t lane) const { return m_firstLaneSound[lane]; }
    uint16_t            GetLanePermutation(int32_t lane) const { return m_lanePermutation[lane]; }
    const std::vector<int32_t>&  GetMarkSlots(int mark) const { return m_markSlots[mark]; }
    const std::vector<uint16_t>& GetReverseNotes() const { return m_reverseNotes; }
    const std::unordered_map<int32_t, STickRow>& GetTickTable() const { return m_tickTable; }
    const CKeySoundBank&                         GetKeySoundBank() const { return m_keySoundBank; }
    uint8_t IsLaneHeld(int32_t lane) const { return m_heldLanes[lane]; }

    // ---- play -----------------------------------------------------------------------------
    // Borrowed: the local-time clock, the sound output (null plays nothing). Owned: the judge.
    void          SetLocalTime(const ILocalTime* time) {
        m_time = time;
        m_effectLayer.SetLocalTime(time);
    }
    void          SetSoundOutput(INoteSoundOutput* sound) { m_sound = sound; }
    void          SetJudgeScript(std::unique_ptr<IJudgeScript> judge);
    IJudgeScript* GetJudgeScript() const { return m_judge.get(); }

    void    ResetPlayState();
    void    SetSpeed(int32_t index);
    int32_t StepSpeed(bool up);  // the new index, -1 at either end
    int32_t GetSpeedIndex() const;
    float   GetSpeedFactor() const { return m_speedFactor; }
    int32_t GetPixelsPerTick() const { return m_pixelsPerTick; }

    // The clock.
    uint16_t StartPlay(int32_t startTick);
    // A round's announcement before the countdown, from `startFrame` of the banner; with
    // `value` 0 the countdown that follows it is not drawn.
    void ShowRoundBanner(int32_t startFrame, int32_t value) {
        m_effectLayer.StartRoundBanner(startFrame, 100, value);
    }
    float    UpdateClock();
    void     Advance();
    void     UpdatePlay();
    void     ProcessTicks(float dt);
    void     QueueIncomingNotes(int32_t tick, int32_t channel);
    uint16_t GetPlayPhase() const { return m_playPhase; }
    void     StopPlaySounds();  // every key sound and the song
    void     SetPlayPhase(uint16_t phase) { m_playPhase = phase; }
    float    GetPosition() const { return m_position; }
    float    GetLastProcessed() const { return m_lastProcessed; }
    float    GetTempo() const { return m_tempo; }
    float    GetTicksPerSecond() const { return m_ticksPerSecond; }
    float    GetSecondsSinceStart() const { return m_secondsSinceStart; }
    float    GetScrollOffset() const { return m_scrollOffset; }
    int32_t  GetCurrentMeasure() const { return m_currentMeasure; }
    float    GetMeasureFraction() const { return m_measureFraction; }
    int32_t  GetJudgementLineY() const { return m_judgementLineY; }
    int32_t  GetWindow(int index) const { return m_windows[static_cast<size_t>(index)]; }
    void     SetLuckyEnabled(bool enabled) { m_luckyEnabled = enabled ? 1 : 0; }
    int32_t  GetLuckyPercent() const { return m_luckyPercent; }
    void     SetLuckyPercent(int32_t percent) { m_luckyPercent = percent; }
    uint8_t  GetLucky() const { return m_lucky; }
    // Second-part key sounds start 40 ms late, timed by the engine's clock.
    void     SetDelayedKeySounds(bool delayed) { m_delayedKeySounds = delayed ? 1 : 0; }
    size_t   GetDelayedKeySoundCount() const { return m_delayedSounds.size(); }
    void     SetPaused(bool paused) { m_paused = paused ? 1 : 0; }
    bool     IsPaused() const { return m_paused != 0; }
    void     SetLaneSetFlag(uint32_t flag) { m_laneSetFlag = flag; }
    uint32_t GetLaneSetFlag() const { return m_laneSetFlag; }
    void     SetFadeFlag(uint8_t fade) { m_fade = fade; }
    void     SetNoteBlink(bool blink) { m_blink = blink ? 1 : 0; }
    bool     IsNoteBlinking() const { return m_blink != 0; }
    void     SetDrumSoundSwitch(uint8_t off) { m_drumSoundOff = off; }
    int32_t  GetStartMarkerState() const { return m_startMarkerState; }

    // Key input and judgement. A key event's stamp is on the play clock (see PlayClockStamp);
    // the key is judged where the chart stood at that moment, never before the previous frame.
    // Without a stamp it is judged at this frame's position.
    using KeyStamp = std::optional<uint32_t>;
    SPendingNote*                    FindNoteToJudge(int32_t lane);
    void                             JudgePress(int32_t lane, int32_t pressed, KeyStamp stamp = {});
    void                             JudgeDrumPress(int32_t pad, int32_t pressed,
                                                    KeyStamp stamp = {});
    void                             JudgeMoveUpPress(int32_t lane, int32_t pressed,
                                                      KeyStamp stamp = {});
    void                             JudgeRelease(int32_t lane, KeyStamp stamp = {});
    // A stamp of the client clock (input events) on the play clock, which capture mode and
    // tests drive by hand.
    uint32_t                         PlayClockStamp(uint32_t clientStampMs) const;
    uint32_t                         GetFrameTime() const { return m_nowMs; }  // play clock
    void                             SetKeyDown(int32_t lane, uint8_t down);
    uint8_t                          IsKeyDown(int32_t lane) const;
    void                             SetLaneHeldFlag(int32_t lane, int32_t held);
    int32_t                          GetLaneHeldFlag(int32_t lane) const;
    const std::vector<SPendingNote>& GetPendingNotes(int32_t lane) const;
    std::vector<SLongNoteRecord>&    GetLongNotes() { return m_longNotes; }
    void                             SetMoveUpLock(int32_t lock) { m_moveUpLock = lock; }
    int32_t                          GetMoveUpLock() const { return m_moveUpLock; }
    int32_t                          GetSpecialNotesCounted() const { return m_specialCounted; }

    // Per-tick work.
    int32_t PlayNoteSound(uint32_t event, int32_t channel);
    int32_t PlayChannelSoundAt(int32_t measure, int32_t channel, int32_t tick);
    void    ProcessWindowEdge(int32_t tick, int32_t channel);
    void    CheckDrumHold(int32_t tick, int32_t channel);

    // Grades.
    void ApplyGrade(int32_t grade, int32_t lane, int32_t special, int32_t mark1, int32_t mark4,
                    int32_t noteTick, int32_t mark5, int32_t bonus, int32_t mark2, int32_t mark3);
    void ReportGrade(int32_t lane, SGradeRecord& record);
    // `early`: the key went down before its note's tick.
    void ApplyDrumGrade(int32_t grade, int32_t lane, int32_t pad, bool early);
    void ApplyMoveUpGrade(int32_t grade, int32_t lane, bool early);
    void ApplyShieldCounter(int32_t& grade);
    void PlayComboVoice();
    const SGradeCounters& GetCounters() const { return m_counters; }
    // A combo carried over from the chart before: a match's rounds run one combo on.
    void SetCombo(int32_t combo) {
        m_counters.combo = combo > 0 ? combo : 0;
        m_counters.chain = combo > 0 ? combo + 1 : 0;
    }
    uint16_t              GetLastGrade(int32_t lane) const;
    uint32_t              GetHitStamp(int32_t lane) const;  // lane 7: the last miss
    void                  SetShields(uint8_t shields) { m_shields = shields; }
    uint8_t               GetShields() const { return m_shields; }
    void                  StartDrumBoost();
    void                  EndDrumBoost();

    // Item slots and effects.
    int32_t EnableItemSlot(int32_t slot, int32_t flag);
    void    SetItemTable(const uint8_t* table, int32_t rowWidth, int32_t bytes);
    void SetMatchItemTable(int32_t position, const uint8_t* table, int32_t rowWidth, int32_t bytes);
    uint8_t PutItem(int32_t row, int32_t column);
    uint8_t PutMatchItem(int32_t row, int32_t column, int32_t position);
    uint8_t TakeItem(int32_t slot);
    uint8_t GetItem(int32_t slot) const;
    void    StartItemEffect(int32_t kind);
    void    StopItemEffect(int32_t kind);
    void    ShowItemGain(int32_t kind);
    int32_t GetItemEffect() const { return m_itemEffect; }
    // The drum power: its mode, and the flag the play state sets while the power's sound plays.
    void    EnterPowerMode() { m_powerMode = true; }
    void    LeavePowerMode() { m_powerMode = false; }
    bool    IsPowerMode() const { return m_powerMode; }
    void    SetPowerFlag(bool on) { m_powerFlag = on; }
    bool    GetPowerFlag() const { return m_powerFlag; }
    bool    IsItemStateActive(int which) const;  // 0: A (kinds 1, 103), 1: B (kind 12)

    // Lane sets of show time.
    void ApplyLaneSet0();
    void ApplyLaneSet1();
    void ApplyLaneSet2();

    // Bubble stacks.
    void    InitBubbleStacks();
    void    ClearBubbles();  // empties the columns and the shot lists
    void    DropBubble(int32_t column, int32_t colour);
    void    DropBubbleOnLowest();
    void    AddBubbles(int32_t count);
    int32_t ShootBubble(int32_t column, int32_t colour);
    void    MarkBubbleGroup(int32_t column, int32_t height, int32_t colour);
    bool    ReadBubbleColours(CMsg& msg);
    void    SetBubbleCaption(std::string text) { m_bubbleCaption = std::move(text); }
    const std::vector<SBubble*>& GetBubbleColumn(int32_t column) const;
    const std::vector<SBubble*>& GetBubbleShots(int32_t column) const;
    const std::vector<uint8_t>&  GetBubbleColours(int32_t column) const;
    bool                         IsBubbleOver() const { return m_bubbleOver != 0; }

    CNoteEffectLayer& GetEffectLayer() { return m_effectLayer; }

    // ---- the field on screen --------------------------------------------------------------
    // Every layer of the field in its order for the phase, the room and the item effect; the
    // effect layer only with `drawEffects`.
    void    Draw(int32_t drawEffects);
    void    DrawItemSlots();
    void    DrawMedicine();
    void    SetHiddenField(bool hidden);
    void    SetMedicineCount(uint8_t count) { m_medicine = count; }
    uint8_t GetMedicineCount() const { return m_medicine; }
    void    SetShowTimeFade(uint8_t on, uint32_t start) { m_fade = on, m_fadeStart = start; }
    void    OnItemGainDone(int32_t kind);
    bool    IsItemGainFlagSet(int32_t which) const { return m_itemGainFlags[static_cast<size_t>(which & 1)] != 0; }

    // Pictures of the board: the note image list (".dgn") and the effect list (".dge") in the
    // thread's current pack; false when the list file is missing.
    bool LoadNoteImages(const std::string& file);
    bool LoadHitEffects(const std::string& file) { return m_effectLayer.LoadEffectList(file); }
    // Where the hit effects of a lane appear, from the first receptor picture.
    void  ComputeLaneAnchors(uint32_t firstPicture);
    float GetAnchorX(int32_t lane) const { return m_anchorX[static_cast<size_t>(lane)]; }
    float GetAnchorY(int32_t lane) const { return m_anchorY[static_cast<size_t>(lane)]; }

    // ---- drawing of note pictures ---------------------------------------------------------
    // Pictures are placed in the field's downward coordinates of the 800 x 600 play screen;
    // the upward direction mirrors y when drawing. The sprite is borrowed.
    void SetFieldSprite(Ctl2D::CCtlSprite* sprite) {
        m_fieldSprite = sprite;
        m_effectLayer.SetSprite(sprite);
    }
    void SetNoteImages(std::vector<uint32_t> images) { m_noteImages = std::move(images); }
    size_t GetNoteImageCount() const { return m_noteImages.size(); }
    size_t GetBubbleImageCount() const { return m_bubbleImages.size(); }
    uint32_t GetBoardTexture(NoteBoardTexture which) const { return m_boardTextures[which]; }
    void SetLeanImages(std::vector<uint32_t> images) { m_leanImages = std::move(images); }
    void SetScreenHeight(int32_t height) { m_screenHeight = height; }
    void SetCurrentLongNoteImage(int32_t index) { m_currentLongImage = index; }
    void SetKeyMusicExtra(uint8_t on) { m_keyMusicExtra = on; }
    void SetNoteFrame(int32_t frame) { m_noteFrame = frame & 3; }
    void SetPadPositionFlag(uint8_t centred) { m_padPosition = centred; }

    struct SPieceFlags {
        bool body = false, head = false, tail = false;
    };

    // The lane field under the notes: board, lane and miss flashes, move-up keys, item icons.
    void     LoadBoardTextures();  // through the texture manager; missing pictures draw nothing
    void     SetBoardTexture(NoteBoardTexture which, uint32_t handle);
    void     DrawLaneField();
    int32_t  GetLaneX(int32_t lane) const { return m_laneX[static_cast<size_t>(lane)]; }
    int32_t  GetBoardX() const { return m_boardX; }
    void     SetMoveUpPanel(uint8_t shown, int32_t level);
    void     SetMoveUpLevel(int32_t level) { m_moveUpLevel = level; }
    int32_t  GetMoveUpLevel() const { return m_moveUpLevel; }
    // The NewLean boards (key mode 7, board style 4): the player leans between a left, centre
    // and right board with the Shift keys; a move leans the board in, slides the three boards
    // and swings back with a wobble, and the boards that are not the target are shadowed.
    enum LeanEvent : int32_t {
        LEAN_ONTO_LEFT = 1, LEAN_RIGHT_ONTO_CENTRE = 2, LEAN_ONTO_RIGHT = 3,
        LEAN_LEFT_ONTO_CENTRE = 4, LEAN_REQUESTED = 8,
    };
    static constexpr int32_t LEAN_KEY_LEFT  = 7;
    static constexpr int32_t LEAN_KEY_RIGHT = 8;
    bool    IsLeanBoard() const { return m_room.boardStyle == 4 && m_room.keyMode == 7; }
    void    RequestLean(int32_t kind);
    void    LeanToTarget();
    void    SwitchBoard(int32_t kind, int32_t pick, int32_t apply);
    void    TiltBoardIn();
    void    SlideBoards(int32_t kind);
    void    TiltBoardOut();
    void    StepLeanNoteOffset(int32_t kind);
    void    StepLean();  // the per-frame lean step and shadow release
    int32_t GetCurrentBoard() const { return m_leanCurrent; }
    int32_t GetTargetBoard() const { return m_leanTarget; }
    int32_t GetNextTarget() const { return m_leanNext; }
    bool    IsOnTarget() const { return m_leanOnTarget != 0; }
    bool    IsLeaning() const { return m_leanActive != 0; }
    float   GetTilt() const { return m_tilt; }
    int32_t GetLeanNoteOffset() const { return m_leanNoteOffset; }
    float   GetLeanBoardX(int32_t sprite) const { return m_leanX[static_cast<size_t>(sprite)]; }
    int32_t GetLeanLaneOffset(int32_t set, int32_t lane) const {
        return m_leanLaneOffsets[static_cast<size_t>(set)][static_cast<size_t>(lane)];
    }
    void    SetLeanTargetCue(bool on) { m_leanCue = on ? 1 : 0; }
    CDelegateList<int32_t> m_onLeanEvent;
    CDelegateList<int32_t> m_onBoardChanged;
    CDelegateList<int32_t> m_onLeanDone;

    // The tilted board: two layers scrolling against each other every 30 ms, faded in at the top.
    void           DrawTiltedBoard(NoteBoardTexture layer1);
    void           ResetScrollRects();  // the full pictures, as the engine starts
    const DevRect& GetScrollRect(int32_t layer) const { return layer == 0 ? m_scrollA : m_scrollB; }
    uint32_t GetFlashStamp(int32_t entry) const { return m_stamps[static_cast<size_t>(entry)]; }
    void     SetFlashStamp(int32_t entry, uint32_t ms) { m_stamps[static_cast<size_t>(entry)] = ms; }
    uint8_t  IsEventWindowActive() const { return m_eventWindowActive; }
    static SPieceFlags PieceFlagsOfImage(int32_t index, uint8_t keyMode);

    // `rect` may be rewritten for body pieces under some item effects.
    void DrawNoteSprite(float x, float y, uint32_t texture, DevRect* rect, const SPieceFlags& flags,
                        int32_t referenceY, int32_t active, uint32_t colour);
    void DrawNoteImage(int32_t index, int32_t x, int32_t y, DevRect* rect, int32_t active,
                       uint32_t colour, int32_t referenceY);
    void DrawLongNotePart(int32_t index, int32_t x, int32_t y, DevRect* rect, int32_t active,
                          int32_t referenceY);
    void DrawFlickerNote(int32_t index, int32_t x, int32_t y, DevRect* rect);

    // Long notes from their start to their release: body tiled between the caps, the head
    // pinned at the judgement line while held, grey once released badly or missed.
    struct SLongNoteSpan {
        int32_t offset = 0, length = 0;  // ticks; (0, 0) when no release follows
    };
    SLongNoteSpan GetLongNoteSpan(int32_t measure, int32_t channel, int32_t tick,
                                  uint32_t startEvent) const;
    int32_t       DrawLongNotes();
    int32_t       GetNoteImageRect(int32_t index, DevRect& rect) const;  // returns the lift, 11

    // The notes of the chart inside the visible window, drawn row by row from the top.
    void    DrawNoteRows();
    void    EndMarkAEffect();
    // Where the rows draw a lane's note piece; on the lean board also marks how it is drawn.
    int32_t LeanNoteX(int32_t lane, int32_t image, int32_t laneX);
    bool    IsLeanOnTargetDraw() const { return m_leanOnTargetDraw != 0; }
    // The shield's, the rain's and the special notes' 20 s on the field, serviced at each row.
    void    ServiceItemTimers();
    bool    IsShieldShown() const { return m_itemStates[0].counter != 0; }
    bool    IsRainShown() const { return m_itemStates[1].counter != 0; }
    uint32_t GetMarkAStamp() const { return m_markAStamp; }
    int32_t GetDisplayedMeasure() const { return m_displayedMeasure; }
    int32_t GetLaneY(int32_t lane) const { return m_laneY[static_cast<size_t>(lane)]; }
    int32_t GetEventAtLine(int32_t lane) const { return m_eventAtLine[static_cast<size_t>(lane)]; }
    void    SetMark7Style(uint8_t style) { m_mark7Style = style; }

    // Receptors at the judgement line: an idle picture blinking between two frames, and a
    // five-frame press animation started by a key going down.
    void SetReceptorImages(std::vector<uint32_t> idle, std::vector<uint32_t> press);
    void StartReceptorPress(int32_t lane);
    bool IsReceptorPressed(int32_t lane) const { return m_pressFlags[static_cast<size_t>(lane)] != 0; }
    void SetDrumAlternateBoard(uint8_t on) { m_drumAlternate = on; }
    void DrawReceptors();

    // Move-up: a fixed two-measure window over its marker measure, the judge line that climbs
    // it and the key panel under the field, shown while a marker is near.
    void  DrawMoveUpRows();
    void  DrawMoveUpKeys();
    void  DrawMoveUpJudgeLine();
    void  LoadMoveUpTextures();
    bool  IsMoveUpBoardShown() const { return m_moveUpBoard != 0; }
    bool  IsMoveUpMarkerOn() const { return m_moveUpMarkerOn != 0; }
    float GetMoveUpMarkerY() const { return m_moveUpMarkerY; }

    // The bubble team mode's bubbles: falling to rest, shots landing and bursting.
    void SetBubbleImages(std::vector<uint32_t> images, uint32_t back);
    void DrawFallingBubbles();
    // The partner's field in miniature (its colour lists) with the caption above it.
    void DrawBubbleStack();
    void SetPartnerOver(uint8_t over) { m_partnerOver = over; }
    // The score banner of a shot that cleared `cleared` bubbles; five digits at most.
    static int32_t BubbleBannerValue(int32_t cleared, int32_t notes);
    void StartFlicker();
    bool IsFlickering() const { return m_flickerOn != 0; }
    int32_t GetFlickerStepCount() const { return m_flickerSteps; }

    // Event lists, in the order play states know them.
    CDelegateList<uint8_t*>           m_onEventWindow;
    CDelegateList<SGradeRecord*>      m_onJudgement;
    // An item note hit in an item battle: its item block, the column of the room's item table.
    CDelegateList<int32_t>            m_onItemNote;
    CDelegateList<int32_t*>           m_onPetMarkHit;
    CDelegateList<int32_t*>           m_onMark1Hit;
    CDelegateList<int32_t*>           m_onMark2Hit;
    CDelegateList<int32_t*>           m_onMark3Hit;
    CDelegateList<int32_t*>           m_onMark4Hit;
    CDelegateList<int32_t*>           m_onMark5Hit;
    CDelegateList<int32_t*>           m_onBonusMarkHit;
    CDelegateList<int32_t, CNewNote*> m_onStartMarker;
    CDelegateList<int32_t>            m_onMarker998;
    CDelegateList<int32_t, int32_t>   m_onMoveUpLane6;
    CDelegateList<int32_t, CNewNote*> m_onKeySound;
    CDelegateList<int32_t>            m_onBubble;

private:
    bool IsLaneChannel(int32_t channel) const {
        return channel >= 2 && channel <= m_lastLaneChannel;
    }
    void    ResetChart();  // empties the tables for the next load, keeping their memory
    bool    IsPlainNote(const CNotePackage* package, int32_t j) const;
    int32_t FirstPlainNote(const CNotePackage* package) const;  // event index, -1 none
    void    AllocateTables(int32_t measures);
    void    StorePackage(CNotePackage* package, bool makeLaneCopy);
    void    RebuildLaneCopy(int32_t measure, int32_t lane);
    bool    TakeNoteIndex(CNotePackage& package, int32_t j);
    void    ChooseLanePermutation(bool keyMusic, LoadRules rules, uint32_t word);
    void    DrawRandomPermutation(std::array<uint16_t, NOTE_LANES>& permutation, bool sevenLanes,
                                  int swaps) const;

    // Steps of the dance loader.
    bool    AssignDrumPads(CNotePackage& package);
    void    StripMoveUpEvents(CNotePackage& package) const;
    void    DrawBubbleNotes();
    bool    KeepMoveUpMeasures();
    void    DrawItemNotes();
    void    DrawPetNotes();
    void    DrawReverseNotes();
    void    DrawMarks();
    int32_t MarkCandidate(int32_t slot, int pass) const;  // pass 3: the bonus
    bool    PickMarkSlot(int pass, int32_t& slot) const;
    void    ApplyMark(int32_t slot, int pass, int32_t number);
    int32_t MeasureLengthTicks(int32_t measure) const;
    void    ShufflePerMeasureDance(LoadRules rules);
    void    MoveMeasureLanes(int32_t measure, const std::array<uint16_t, NOTE_LANES>& permutation);
    void    BuildAllLaneCopies();

    // The lane field.
    void ApplyLaneGeometry();
    void DrawItemBattleField(uint32_t boardColour);
    void DrawLaneFlashes(const Matrix* shake);
    void DrawBoardQuad(uint32_t texture, float x, const DevRect& rect, uint32_t colour,
                       const Matrix* matrix);
    void ExpireFlashes();
    bool CheckEventWindow();
    uint32_t LaneSetFlashColour(uint32_t boardColour) const;

    // The item battle's board squash under item effect 105, `d` ms after its start; and the
    // colour of an item icon `t` ms after it arrived (it blinks through its last five seconds).
    static float    ItemSquashScale(uint32_t d);
    static uint32_t ItemIconColour(uint32_t t);

    // The tilted field's scrolling board.
    void ScrollTiltedBoard();
    void DrawTiltedLayer(uint32_t texture, const DevRect& rect, uint32_t colour,
                         const Matrix* matrix);
    void DrawTiltedItemBattleBoard();
    void ResetLean();
    void DrawLeanBoards(uint32_t colour);
    void SetLeanLaneOffsets(const int32_t (&first)[NOTE_LANES], const int32_t (&second)[NOTE_LANES]);

    // Effects at a lane's anchor.
    void HitEffect(int32_t lane, int32_t animation);
    void HoldEffect(int32_t lane, int32_t animation);
    void DrawNuvoBoard();
    void TakeKeyPresses();

    // Receptors.
    void DrawReceptor(int32_t i, float x, float y, bool keyMusicBoard, int32_t swayKind);

    // Note picture drawing.
    uint32_t NoteImageTexture(int32_t index, int32_t leanFrom) const;
    void DrawSpriteEffects(float x, float y, uint32_t texture, DevRect* rect,
                           const SPieceFlags& flags, int32_t referenceY, int32_t column,
                           const uint32_t colours[4], uint32_t colour);
    bool DrawItemEffect(float x, float y, uint32_t texture, DevRect* rect, const SPieceFlags& flags,
                        int32_t referenceY, int32_t column, const uint32_t colours[4],
                        uint32_t colour, bool lateKinds);
    bool DrawVisibilityBand(float x, float y, uint32_t texture, const DevRect& rect,
                            uint32_t colour, const Matrix* stretch);
    void DrawPlain(float x, float y, uint32_t texture, const DevRect& rect, const SPieceFlags& flags,
                   const uint32_t colours[4], uint32_t colour);
    void DrawTransformed(float x, float y, uint32_t texture, const DevRect& rect,
                         const uint32_t colours[4], const Matrix& matrix);

    SNoteRoomInputs m_room;
    int32_t         m_level                = 0;
    bool            m_powerMode            = false;
    bool            m_powerFlag            = false;
    int32_t         m_songId               = 0;
    uint32_t        m_laneOption           = 0;
    int32_t         m_randomSeed           = 0;
    uint8_t         m_lastLaneChannel      = 5;
    const uint8_t*  m_chartContainerHeader = nullptr;
    const uint8_t*  m_bankContainerHeader  = nullptr;
    IKeySoundSink*  m_keySoundSink         = nullptr;
    CMtRandom*      m_mtRandom             = nullptr;

    std::string  m_chartPath;
    SChartHeader m_header;
    int32_t      m_measures       = 0;
    int32_t      m_endTick        = 0;
    int32_t      m_highestChannel = 0;
    int32_t      m_nextNoteIndex  = 0;

    CNotePool                  m_pool;
    std::vector<CNotePackage*> m_packages;    // (measures + 1) x 34
    std::vector<CNotePackage*> m_laneCopies;  // (measures + 1) x 7

    std::array<uint32_t, NOTE_LANES>      m_firstLaneSound{};
    std::array<uint16_t, NOTE_LANES>      m_lanePermutation{};
    std::array<uint8_t, NOTE_LANES>       m_heldLanes{};
    std::vector<NoteRecord>               m_noteRecords;
    std::vector<SNoteTime>                m_noteTimes;
    std::array<std::vector<int32_t>, 3>   m_markSlots;
    std::vector<uint16_t>                 m_reverseNotes;
    int32_t                               m_reverseCount = 0;
    std::unordered_map<int32_t, STickRow> m_tickTable;
    CKeySoundBank                         m_keySoundBank;

    // ---- play -----------------------------------------------------------------------------
    struct SDelayedSound {
        uint32_t id;
        int32_t  channel;
        uint32_t dueMs;
    };

    uint32_t NowMs() const;
    bool     IsScriptAutoPlay() const;
    bool     IsLaneAutoPlay() const;
    int32_t  JudgeMode() const;
    int32_t  PositionTick() const;                     // the position cut toward zero
    int32_t  PositionTickFor(int32_t noteTick) const;  // in the measure count of the note
    int32_t  PositionTickFor(int32_t noteTick, int32_t now) const;
    int32_t  DistanceTo(int32_t noteTick) const;
    int32_t  DistanceTo(int32_t noteTick, int32_t now) const;
    int32_t  KeyTick(KeyStamp stamp) const;  // the position, cut toward zero, as the key moved
    SPendingNote* FindNoteToJudge(int32_t lane, int32_t now);
    bool     EventAt(int32_t tick, int32_t channel, int32_t& slot, CNotePackage*& package) const;
    int32_t  ShortMeasureShift() const;  // ticks a lookup past a cut moves on
    int32_t  PendingLaneOf(int32_t tick, int32_t channel, const CNotePackage& package,
                           int32_t slot) const;
    // A tick the dispatch looks ahead to (the queue) or back to (the window's edge), in the
    // measure count of the dispatch: across a short measure's cut, before and after it.
    int32_t LookAheadTick(int32_t tick) const;
    int32_t LookBehindTick(int32_t tick) const;
    void    PlayDueDelayedSounds();
    void    PlayLuckySound();
    void    WriteJudgementLog(const SPendingNote& note, int32_t lane);
    void    WriteJudgementLog(int32_t measure, int32_t channel, int32_t slot, int32_t lane);
    void    BreakChain();  // chain and combo to 0
    void    MissGrade(bool stamp);
    void    GoodGrade(int32_t lane);
    void    HitChain();
    void    CountHit(int32_t grade, int32_t lane);
    void    LockMiss();
    void    ApplyRoomLayout();  // pad position, windows and judgement line from the room
    void    SetJudgementWindows(int32_t w1, int32_t w2, int32_t w3, int32_t w4);
    int32_t DisplayDurationMs() const;
    int32_t DrumKitBase() const;
    void    EnterLongNote(const CNotePackage& package, int32_t slot, int32_t lane, int32_t tick);
    void    DropFinishedLongNotes();
    void    DrumRollStep(int32_t pad, int32_t now);
    void    DecrementQueued(int32_t lane);  // not below 0
    bool HoldLongNote(const SPendingNote& head, int32_t lane, int32_t distance, int32_t tolerance,
                      int32_t animation);
    SBubble*    NewBubble(uint8_t colour, uint32_t flags, int32_t y);
    static bool CutsMeasure(float fraction, int32_t tickInMeasure);

    std::unique_ptr<IJudgeScript> m_judge;
    const ILocalTime*             m_time  = nullptr;
    INoteSoundOutput*             m_sound = nullptr;

    uint32_t                   m_originMs          = 0;
    uint32_t                   m_lastMs            = 0;
    uint32_t                   m_nowMs             = 0;
    bool                       m_clockStepped      = false;
    float                      m_ticksPerSecond    = 0.0f;
    float                      m_position          = 0.0f;
    float                      m_framePosition     = 0.0f;  // the previous frame's
    float                      m_scrollOffset      = 0.0f;
    float                      m_startPosition     = 0.0f;
    float                      m_lastProcessed     = 0.0f;
    float                      m_secondsSinceStart = 0.0f;
    float                      m_prevFrameSeconds  = 0.0f;
    float                      m_frameSeconds      = 0.0f;
    float                      m_tempo             = 0.0f;
    float                      m_measureFraction   = 0.0f;
    int32_t                    m_fractionMeasure   = -1;  // the measure the fraction shortens
    int32_t                    m_cutMeasure    = -1;  // the last measure cut short, and by how much
    float                      m_cutFraction   = 0.0f;
    int32_t                    m_cutShift      = 0;
    int32_t                    m_queuedThrough = INT32_MIN;  // the last tick looked ahead to
    int32_t                    m_luckyPercent  = -1;
    uint8_t                    m_lucky         = 0;
    uint8_t                    m_luckyEnabled  = 1;
    uint32_t                   m_delayedKeySounds = 0;
    std::vector<SDelayedSound> m_delayedSounds;

    float                   m_speedFactor      = 1.0f;
    int32_t                 m_pixelsPerTick    = 2;
    int32_t                 m_pixelsPerMeasure = 384;
    int32_t                 m_pixelsPerQuarter = 96;
    std::array<int32_t, 5>  m_windows{};
    std::array<int32_t, 6>  m_moveUpWindows{};
    int32_t                 m_judgementLineY   = 484;
    int32_t                 m_startMarkerState = 0;
    uint8_t                 m_firstBackground  = 0;
    std::array<uint32_t, 8> m_stamps{};  // lanes 0..6, then the last miss
    uint32_t                m_laneSetFlag    = 0;
    uint16_t                m_playPhase      = 0;
    int32_t                 m_currentMeasure = 0;
    uint32_t                m_paused         = 0;
    uint8_t                 m_padPosition    = 0;
    uint8_t                 m_fade           = 0;
    uint32_t                m_blink          = 0;
    uint32_t                m_fadeStart      = 0;
    uint8_t                 m_drumBoost      = 0;
    uint8_t                 m_drumSoundOff   = 0;
    uint8_t                 m_reverseApplied = 0;
    uint8_t                 m_reverseWanted  = 0;

    std::array<std::vector<SPendingNote>, NOTE_LANES> m_pending;
    std::array<uint8_t, NOTE_LANES>                   m_queued{};
    std::array<uint32_t, NOTE_LANES>                  m_lastEvent{};
    std::array<uint8_t, NOTE_LANES>                   m_keyDown{};
    std::array<int32_t, NOTE_LANES>                   m_laneHeldFlags{};
    std::array<uint16_t, NOTE_LANES>                  m_lastGrade{};
    std::vector<SLongNoteRecord>                      m_longNotes;
    uint8_t                                           m_releaseSound   = 0;
    int32_t                                           m_specialCounted = 0;
    int32_t                                           m_moveUpLock     = 0;

    SGradeCounters m_counters;
    uint8_t        m_shields      = 0;
    uint8_t        m_shieldStreak = 0;

    std::array<uint8_t, NOTE_ITEM_SLOTS>  m_items{};
    std::array<uint32_t, NOTE_ITEM_SLOTS> m_itemStamps{};
    std::array<uint8_t, NOTE_ITEM_SLOTS>  m_itemEnabled{};
    struct SItemTable {
        std::vector<uint8_t> bytes;
        int32_t              rowWidth = 0;
    };
    SItemTable                                   m_itemTable;
    std::array<SItemTable, NOTE_MATCH_POSITIONS> m_matchItemTables;
    int32_t                                      m_itemEffect      = 0;
    uint32_t                                     m_itemEffectStart = 0;
    std::array<SItemEffectState, 2>              m_itemStates{};  // counter: 1 while shown
    uint32_t                                     m_markAStamp = 0;  // special notes given

    std::array<std::vector<SBubble*>, NOTE_BUBBLE_COLUMNS> m_bubbleColumns;
    std::array<std::vector<SBubble*>, NOTE_BUBBLE_COLUMNS> m_bubbleShots;
    std::array<std::vector<uint8_t>, NOTE_BUBBLE_COLUMNS>  m_bubbleColours;
    std::vector<std::unique_ptr<SBubble>>                  m_bubbleStore;
    uint8_t                                                m_bubbleOver = 0;
    std::string                                            m_bubbleCaption;

    CNoteEffectLayer m_effectLayer;

    std::array<uint32_t, BOARD_TEXTURE_COUNT> m_boardTextures{};
    std::array<int32_t, NOTE_LANES>           m_laneX{};
    int32_t                                   m_boardX              = 0;
    uint8_t                                   m_moveUpPanel         = 1;
    uint8_t                                   m_moveUpBoard         = 0;
    uint8_t                                   m_moveUpMarkerOn      = 0;
    float                                     m_moveUpMarkerY       = 0;
    std::array<uint32_t, 12>                  m_moveUpKeys{};    // key k, state s: 2k + s
    std::array<uint32_t, 3>                   m_moveUpStrip{};
    std::array<uint32_t, 6>                   m_moveUpLevels{};  // level L, frame f: 2(L-1) + f
    uint32_t                                  m_moveUpJudgeLine     = 0;
    int32_t                                   m_moveUpLevel         = 0;
    uint8_t                                   m_eventWindowSoundDone = 0;
    uint8_t                                   m_eventWindowActive   = 0;

    Ctl2D::CCtlSprite*    m_fieldSprite      = nullptr;
    std::vector<uint32_t> m_noteImages;
    std::vector<uint32_t> m_leanImages;
    int32_t               m_screenHeight     = 600;
    int32_t               m_currentLongImage = -1;
    int32_t               m_noteFrame        = 0;
    uint32_t              m_noteFrameStamp   = 0;
    int32_t               m_displayedMeasure = 0;
    uint8_t               m_mark7Style       = 0;
    std::array<int32_t, NOTE_LANES> m_laneY{};
    std::array<int32_t, NOTE_LANES> m_eventAtLine{};
    std::vector<uint32_t>            m_idleImages;
    std::vector<uint32_t>            m_pressImages;
    std::array<uint32_t, NOTE_LANES> m_pressFlags{};
    std::array<int32_t, NOTE_LANES>  m_pressFrames{};
    std::array<uint32_t, NOTE_LANES> m_pressStamps{};
    int32_t                          m_receptorToggle = 0;
    uint32_t                         m_receptorStamp  = 0;
    uint8_t                          m_drumAlternate  = 0;
    std::vector<uint32_t>            m_bubbleImages;
    uint32_t                         m_bubbleBack         = 0;
    uint32_t                         m_bubbleFrame        = 0;
    uint32_t                         m_bubbleFrameStamp   = 0;
    uint32_t                         m_sparkleFrame       = 0;
    uint32_t                         m_sparkleFrameStamp  = 0;
    uint8_t               m_keyMusicExtra    = 0;
    uint32_t              m_flickerOn        = 0;
    int32_t               m_flickerStep      = 0;
    int32_t               m_flickerSteps     = 0;
    uint32_t              m_flickerStamp     = 0;

    uint8_t                          m_hiddenField = 0;
    uint8_t                          m_medicine    = 0;
    int32_t                          m_nuvoLine    = 0;
    uint32_t                         m_nuvoLineStamp = 0;
    std::array<uint32_t, NOTE_LANES> m_pressLatches{};
    std::array<float, NOTE_LANES>    m_anchorX{};
    std::array<float, NOTE_LANES>    m_anchorY{};
    std::array<uint8_t, 2>           m_itemGainFlags{};
    DevRect                          m_scrollA{};
    DevRect                          m_scrollB{};
    uint32_t                         m_scrollStamp = 0;
    uint8_t                          m_partnerOver = 0;
    uint32_t                         m_captionFont = 0;

    int32_t                             m_leanCurrent = 1, m_leanTarget = 1, m_leanNext = 1;
    uint32_t                            m_leanOnTarget = 1, m_leanCue = 0, m_leanSteer = 0;
    std::array<float, 3>                m_leanX{682, 243, 2173};
    std::array<NoteBoardTexture, 3>     m_leanTextures{BOARD_LEAN_LEFT, BOARD_LEAN_CENTRE, BOARD_LEAN_RIGHT};
    float                               m_leanBaseX = 243.0f;
    std::array<uint32_t, 3>             m_leanHidden{};
    int32_t                             m_blinkSide = 0;
    std::array<float, 2>                m_shadowOffsets{};
    std::array<std::array<int32_t, NOTE_LANES>, 2> m_leanLaneOffsets{};
    int32_t                             m_leanNoteOffset = 0;
    uint32_t                            m_leanOnTargetDraw = 0;  // the next piece is on target
    uint32_t                            m_leanActive = 0, m_slidePhase = 0, m_commitPending = 0;
    int32_t                             m_pendingKey = 0, m_firstKey = 1;
    float                               m_tilt = 0, m_tiltVelocity = 0, m_tiltShift = 3.15f;
    int32_t                             m_wobbleStep = 1;
    float                               m_tiltGain = 1.95f;
    uint32_t                            m_slideStart = 0;
};
