#pragma once

// The records of a play that the clock, the judge and the grades pass between them.

#include <cstdint>

constexpr int32_t NOTE_ITEM_SLOTS      = 3;
constexpr int32_t NOTE_MATCH_POSITIONS = 6;
constexpr int32_t NOTE_BUBBLE_COLUMNS  = 4;
constexpr int32_t NOTE_BUBBLE_MAX      = 10;  // a column this high ends the bubble game
constexpr int32_t NOTE_MISS_STAMP      = 7;   // the stamp after the seven lanes'

// Grades the engine understands.
constexpr int32_t GRADE_MISS    = 1;  // 0 is a miss too
constexpr int32_t GRADE_GOOD    = 2;  // hits, breaks chain and combo
constexpr int32_t GRADE_COOL    = 3;
constexpr int32_t GRADE_PERFECT = 4;

// A note that has entered the widest window, waiting for its key.
struct SPendingNote {
    uint16_t measure = 0;
    uint16_t channel = 0;
    uint16_t tick    = 0;  // within the measure
    uint32_t event   = 0;
    uint16_t state   = 0;
    uint16_t grid    = 0;  // event count of the note's package
    int32_t  big     = 0;  // drum: a big note stays queued when hit

    int32_t AbsoluteTick() const { return measure * 192 + tick; }
};

// One long note from its head to its release.
struct SLongNoteRecord {
    enum State : int32_t {
        Coming         = 0,
        ReleasedWell   = 1,
        Held           = 2,
        ReleasedMissed = 3,
        Failed         = 4,
        ReleasedGood   = 5,
    };

    int8_t   lane        = 0;
    uint32_t startEvent  = 0;
    int32_t  measure     = 0;
    int32_t  startTick   = 0;  // within the measure
    int32_t  releaseTick = 0;  // absolute
    int32_t  state       = Coming;
    int32_t  hits        = 0;
    int32_t  rollKind    = 0;
    int32_t  maxHits     = 0;
    int32_t  roll        = 0;  // drum: a roll, hit again and again until its release

    // Where the last frame drew it, in the field's downward coordinates.
    int32_t bodyY     = 0;
    int32_t headY     = 0;
    int32_t tailY     = 0;
    int32_t length    = 0;  // body pixels; while held, what is left of it
    int32_t drumKind  = 0;  // drum: the kind that picks the images
    int32_t drumValue = 0;
    int32_t drumFlag  = 0;  // drum: removed once its tail has left the screen while held
};

// What the judgement event list receives; handlers may change it.
struct SGradeRecord {
    int32_t grade   = 0;
    int32_t special = 0;
    int32_t mark1   = 0;
    int32_t mark4   = 0;
    int32_t mark5   = 0;
    int32_t bonus   = 0;
    int32_t mark2   = 0;
    int32_t mark3   = 0;
};

struct SGradeCounters {
    int32_t perfect = 0;  // grade 4; the move-up level streak
    int32_t cool    = 0;
    int32_t good    = 0;
    int32_t miss    = 0;
    int32_t chain   = 0;
    int32_t combo   = 0;  // chain - 1 while the chain runs
};

struct SItemEffectState {
    int32_t  active  = 0;
    int32_t  counter = 0;
    uint32_t stamp   = 0;
};

// Bubble flags.
constexpr uint32_t BUBBLE_FALLING     = 0x1;
constexpr uint32_t BUBBLE_MATCHED     = 0x4;
constexpr uint32_t BUBBLE_SHOT        = 0x20;
constexpr uint32_t BUBBLE_BOMB        = 0xC0;
constexpr uint32_t BUBBLE_CLEAR_1     = 0x200;  // after a clearing: 1 or more, 2 or more, 3 or more
constexpr uint32_t BUBBLE_CLEAR_2     = 0x100;
constexpr uint32_t BUBBLE_CLEAR_3     = 0x80;
constexpr uint8_t  BUBBLE_COLOUR_BOMB = 4;

struct SBubble {
    uint8_t  colour     = 0;
    uint32_t flags      = 0;
    int32_t  y          = 0;
    uint32_t burstStart = 0;
    uint8_t  cleared    = 0;
};
