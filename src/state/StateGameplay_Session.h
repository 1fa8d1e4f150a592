#pragma once

// The song as the play state runs it without a screen: the slot dancers and the seat slot map,
// the play phase, the start of the dance, players leaving, the server's messages during play and
// the note engine's events besides the judgements. The screen, the cameras and the dialogs reach
// it only through the hooks, so all of it runs headless against a script.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "avatar/Dancer.h"
#include "state/StateGameplay_Rules.h"

constexpr size_t   PLAY_SEATS         = 6;
constexpr size_t   PLAY_NOTE_BLOCK    = 60;
constexpr uint16_t PLAY_NO_NOTE_BLOCK = 0xFFFF;
constexpr uint8_t  PLAY_STATE_ROOM    = 6;
constexpr uint8_t  PLAY_STATE_HALL    = 16;

// Play phases: 0 loading, 1 waiting for the note block, 2 waiting for the start, 3 intro,
// 4 chart before the music, 5 playing, 6 song over, 7 leaving without dancers.
enum PlayPhase : uint8_t {
    PLAY_PHASE_LOADING,
    PLAY_PHASE_NOTE_BLOCK,
    PLAY_PHASE_WAIT_START,
    PLAY_PHASE_INTRO,
    PLAY_PHASE_CHART,
    PLAY_PHASE_PLAYING,
    PLAY_PHASE_OVER,
    PLAY_PHASE_LEAVING,
};

// What the state does around the session; each hook may be left empty.
struct PlayHooks {
    std::function<void(uint8_t state)>     requestState;  // background and state manager together
    std::function<void()>                  refreshSpectators;
    std::function<void()>                  refreshFriends;
    std::function<void()>                  refreshRankPanel;
    std::function<void()>                  closeNotices;
    std::function<void()>                  startFade;
    std::function<void()>                  resumeSong;
    std::function<void(uint8_t seat)>      clearSeatPlayer;
    std::function<void(uint8_t cameraSet)> loadCameras;
    // The two dialogs the state may hold; empty while not held. The partner game comes first.
    std::function<void(CMsg&)> partnerDialog;
    std::function<void(CMsg&)> resultDialog;
};

// A prize of an activity waiting for the song's end.
struct PlayActivityPrize {
    int32_t kind = 0, value = 0;
    uint8_t a = 0, b = 0;
};

// The camera set of the ordinary start for the room's scene and the number of players.
uint8_t PlayCameraSet(uint16_t scene, uint32_t players);

// The room's bytes that choose how a song is played, as the room reports them.
struct PlayRoomBytes {
    uint8_t gameKind = 0, keyMode = 0, showTime = 0, subKind = 0, channelMode = 0;
    uint8_t channelGameCode = 0;  // the key-music channel's game
    uint8_t noteDirection   = 0;  // of the settings
};
struct PlaySelectors {
    uint8_t gameKind = 0, keyMode = 0, showTime = 0;
};
// Game kind, key mode and show-time flag: the key-music channel sets them from its game code,
// the new-lean sub-kind forces key mode 7, unused key modes fall back to four keys.
PlaySelectors ChoosePlaySelectors(const PlayRoomBytes& room);
// The number of the loading picture "Loading_%d.png"; `draw` is the next number of the
// shared random generator.
uint32_t PlayLoadingPicture(uint32_t draw, uint8_t gameKind, uint8_t subKind);

class CPlaySession {
public:
    CPlaySession(PlayServices services, PlayRoom room, PlayPlayer player, PlayHooks hooks);

    // Seats a dancer in the next slot; the own seat's dancer becomes the local dancer.
    CDancer* Seat(uint8_t seat, std::unique_ptr<CDancer> dancer);

    void OnMessage(CMsg& msg);
    // The room seat whose slot holds the dancer; PLAY_NO_SLOT when none does.
    uint8_t SeatOfDancer(const CDancer* dancer) const;

    // --- events of the note engine -------------------------------------------------------
    void     SendPlayReady();
    void     OnMusicStart();
    void     OnCookieMark();
    void     OnBonusMark(uint16_t id);  // B 4090, C 63215, D 63500, F 57023
    void     OnBonusMarkG(uint8_t value);
    void     OnBubble(int32_t n);
    uint32_t GetSongTime() const;

    CPlayRules                                       rules;
    PlayHooks                                        hooks;
    std::array<std::unique_ptr<CDancer>, PLAY_SEATS> slots;
    // Each seat's slot, PLAY_NO_SLOT for none; the seventh entry is the local player's slot.
    std::array<uint8_t, PLAY_SEATS + 1>   seatSlot;
    uint32_t                              dancerCount = 0;
    uint8_t                               phase       = PLAY_PHASE_LOADING;
    uint32_t                              startMoment = 0;
    uint32_t                              playStart   = 0;
    std::array<uint16_t, PLAY_NOTE_BLOCK> noteBlock;
    bool                                  keyMusicReady = false;
    uint8_t                               nextState     = 0;
    bool                                  hallReady     = false;
    uint16_t                              channelKind   = 0;
    uint16_t                              scene         = 0;
    uint8_t                               petEndByte    = 0;
    bool                                  replayPlaying = false;
    bool                                  musicStarted  = false;
    uint8_t                               bonusCounter  = 0;
    uint8_t                               cookieCount = 0, cookieNumber = 0;
    std::vector<PlayActivityPrize>        pendingPrizes;
    // The bubbles of the note engine's four columns, each a colour 1..4.
    std::array<std::vector<uint8_t>, 4> bubbles;

private:
    void SyncRules();
    bool Short(const CMsg& msg) const;
    void StandIn(uint16_t id);
    void OnStart(CMsg& msg);
    void OnLeave(CMsg& msg);
    void OnLeaveAck(CMsg& msg);
    void OnNoteBlock(CMsg& msg);
    void OnSeatMilestone(CMsg& msg);
    void OnReviveCount(CMsg& msg);
    void OnActivityPrize(CMsg& msg);
    void SendDanceEnd();
    void SendBubbleField();

    std::set<uint16_t> m_loggedIds;
};
