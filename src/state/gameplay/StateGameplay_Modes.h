#pragma once

// What the modes of a song keep while it is danced: the item battle's attacks and items, the
// drum power, the show-time period, the monster hunt. The session runs them headless; what they
// show or sound goes through PlayModeHooks, which the state and its screen fill.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

constexpr uint32_t PLAY_ITEM_WAIT_MS    = 2000;   // a pending attack starts this late
constexpr uint32_t PLAY_DEFENCE_MS      = 20000;  // a defence item lasts
constexpr uint8_t  PLAY_ITEM_DEFENCE    = 15;     // the defence item the note board stops
constexpr uint8_t  PLAY_ITEM_LAST_FIRST = 12;     // first-slot items are 1..12
constexpr size_t   PLAY_ITEM_ICONS      = 16;
constexpr int32_t  PLAY_LIFE_FLOOR      = -150;
constexpr uint32_t PLAY_HUNT_HIT_MS     = 1500;   // a seat's hit mark shows
constexpr uint32_t PLAY_HUNT_BLINK_MS   = 100;
constexpr uint32_t PLAY_HUNT_CATCH_MS   = 2000;
constexpr uint32_t PLAY_MONSTER_TINT    = 0xFFFE877A;

// Battle roles of the player records: 0 attack, 1 defence; anything else is unknown.
constexpr uint8_t PLAY_ROLE_ATTACK  = 0;
constexpr uint8_t PLAY_ROLE_DEFENCE = 1;
constexpr uint8_t PLAY_ROLE_NONE    = 255;

// How long an attack runs on the local board by the two players' roles: 10 s between two
// attackers, 4 s between two defenders, 6 s otherwise (and when a role is not known).
uint32_t PlayAttackLength(uint8_t senderRole, uint8_t receiverRole);
// The icon of a seat's items: the second item when set, else the first; nothing when that item
// has no icon.
std::optional<uint8_t> PlayItemIcon(uint8_t first, uint8_t second);
// The local life after a monster strike of `percent`: a positive life loses its part, a negative
// one sinks by it; it stays within the floor and `lifeMax`, and a life at the floor is kept.
int32_t PlayStrikeLife(int32_t life, uint8_t percent, int32_t lifeMax);
// The catch-ball label: "∞" (GBK) for -1, else "x<count>".
std::string PlayBallLabel(int32_t count);
// The value an angel-badge task of condition `kind` reads from the local counts (PERFECT, COOL,
// BAD, MISS) and the score; the second value only kind 5 has.
struct PlayAngelValue {
    int32_t first = 0, second = 0;
};
PlayAngelValue PlayAngelTaskValue(int32_t kind, const std::array<uint32_t, 4>& counts,
                                  uint32_t score);
// The dial of show time's tilted view: 0..180 degrees over the three thresholds, and the energy
// picture 0..15. Thresholds that do not rise make the step they bound full at once.
float    PlayDialAngle(int32_t gauge, const std::array<int32_t, 3>& thresholds);
uint32_t PlayEnergyPicture(int32_t gauge, const std::array<int32_t, 3>& thresholds);

// Show time's level bars: each change of the level reached (255 none) restarts a bar that runs
// for PLAY_LEVEL_BAR_MS, up from 0 on the new level's bar when it rose, down from the top on the
// old level's bar when it fell.
constexpr int32_t PLAY_LEVEL_BAR_MS = 500;
struct PlayLevelDisplay {
    uint32_t stamp    = 0;
    uint8_t  shown    = 255;  // the level displayed
    uint8_t  barLevel = 255;  // the level whose bar runs
    bool     rising   = false;
    bool     running  = false;
};
// False when the level is the one displayed already.
bool PlayStampLevel(PlayLevelDisplay& display, uint8_t level, uint32_t now);
// The running bar's position, or nothing once its range has passed.
std::optional<int32_t> PlayLevelBarValue(const PlayLevelDisplay& display, uint32_t now);

// What the modes do outside the session; each may be left empty.
struct PlayModeHooks {
    // The note board.
    std::function<uint16_t()>         chartPhase;  // the note engine's play phase (5 ended)
    std::function<void()>             startNoteBlink;
    std::function<void()>             stopNoteBlink;
    std::function<void(int32_t kind)> startItemEffect;
    std::function<void(int32_t kind)> stopItemEffect;
    std::function<void(uint8_t set)>  laneSet;
    std::function<void(bool on)>      powerMode;  // the engine's drum power mode
    std::function<void(bool on)>      powerFlag;
    std::function<uint32_t()>         powerSound;  // plays the drum power sound, its length in ms
    std::function<void()>             stopSounds;
    // The item battle's screen.
    std::function<void(uint32_t range, uint32_t value)> itemTimers;
    std::function<void(bool shown)>                     itemPeriodScore;  // shown at 0, or rolled to 0 and hidden
    std::function<void(uint8_t seat, std::optional<uint8_t> icon)> seatItemIcon;
    std::function<void(uint8_t seat, uint8_t item)>                itemTargetView;
    std::function<void(uint8_t kind, bool used)>                   defenceButton;
    std::function<void()>                                          removeDefenceEffects;
    // Drum power and show time.
    std::function<void(bool on)> drumSpace;  // the panel and the two effects in their own view
    std::function<void()>        showTimeEnd;
    std::function<void(uint8_t task)> angelLamp;  // "DAtest%d"
    std::function<void(int32_t index)> loopSound;
    // The monster hunt.
    std::function<void(uint8_t motion)>      monsterMotion;  // a pet motion on the monster's model
    std::function<void(bool tinted)>         monsterTint;
    std::function<void()>                    monsterStrikeMark;
    std::function<void()>                    strikeEffect;  // the strike effect in the UI view
    std::function<void(bool caught)>         catchOutcome;
    std::function<void()>                    catchEffectReset;
    std::function<void(const std::string&)>  ballLabel;
    std::function<void(uint8_t seat)>        seatHit;       // its mark, view motion, effect 153
    std::function<void(uint8_t seat)>        seatHitFade;
    std::function<void(int32_t ballCount)>   ballCount;     // to the monster-hunting manager
    std::function<int32_t()>                 huntBalls;     // the manager's count
    std::function<void(bool shown)>          catchKey;
    std::function<uint8_t(uint8_t seat)>     seatRole;      // the seat player's battle role
    std::function<uint8_t()>                 defenceKind;   // the local record's dodge or reflect
};

// The item battle of the local player.
struct PlayItemBattle {
    uint32_t attackStart  = 0;
    uint32_t attackLength = 0;  // ms, from the roles when the attack began
    uint8_t  attackSender = 255;
    uint32_t defenceStart = 0;
    uint8_t  defenceItem  = 0;
    uint8_t  pendingFlag  = 0;   // kept beside the pending item
    uint8_t  defenceCount = 0;   // the room's count of the last report
};

// The local drum power (the other seats' are PlaySeatPower's).
struct PlayDrumPower {
    bool     active = false, running = false, starting = false;
    uint32_t startGroup = 0, endGroup = 0;
    uint32_t length     = 0;  // ms
    uint32_t comboMark  = 0;
    uint32_t soundLength = 0, soundStamp = 0;
    bool     flag        = false;  // the engine's power flag
};

// The local show-time period: started by the key handler, ended here once the gauge drains.
struct PlayShowTimePeriod {
    bool     active = false;
    uint32_t start  = 0, length = 0;
    uint8_t  level  = 255;
    int32_t  baseGauge = 0;
    bool     warned3000 = false, warned700 = false;
};

// The monster hunt.
struct PlayHunt {
    uint8_t  state = 0;  // 1 caught, 2 defeated
    bool     blink = false, tint = false, tinted = false;
    uint32_t blinkStamp = 0;
    int32_t  lifeMax    = 0;
    bool     catchLocked = false;
    std::array<uint8_t, 4>  catchFlags{};
    uint32_t catchTime = 0;
    int32_t  ballCount = 0;
    std::array<bool, 6>     hitFlags{};
    std::array<uint32_t, 6> hitTimes{};
};
