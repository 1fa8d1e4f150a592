#pragma once

// The rules of the dance play state that turn the local player's judgements into counts, combo,
// life, gauge and score, and the reports the server scores from: the judgement rule books, the
// move-up segment report, the dance-group report and the knock-outs with GAME OVER.
//
// They know nothing of the screen, the network or the clock: the play state hands them its
// services (clock, send, sounds, lamps), so every rule runs headless and is tested as a table.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "net/Msg.h"

class CAngelBadgeMgr;
class CDancer;
class CMonsterHuntMgr;

// Judgement grades as the note engine gives them; every value but 2, 3 and 4 is a MISS.
constexpr uint8_t PLAY_GRADE_BAD     = 2;
constexpr uint8_t PLAY_GRADE_COOL    = 3;
constexpr uint8_t PLAY_GRADE_PERFECT = 4;
constexpr uint8_t PLAY_NO_SLOT       = 255;
constexpr uint8_t PLAY_EMPTY_ITEM    = 255;

// The round kinds: PK (1) and the family battle (7), played in rounds of two contestants.
constexpr bool PlayRoundKind(uint8_t kind) {
    return kind == 1 || kind == 7;
}

// Counter order everywhere: PERFECT, COOL, BAD, MISS.
enum PlayCount : uint8_t { PLAY_PERFECT, PLAY_COOL, PLAY_BAD, PLAY_MISS };

// What the rules read of the room; the state copies it from the room record at the song's set-up.
// The pill count, stored items and item slots belong to the room and survive the song.
struct PlayRoom {
    uint8_t gameKind     = 0;  // 0 normal, 1 PK, 2 lover, 5 item battle, 6 pet, 7 family, 8 bubble
    uint8_t keyMode      = 0;  // 3 move-up, 4 drum
    uint8_t showTime     = 0;
    uint8_t difficulty   = 0;
    uint8_t subKind      = 0;  // 2 monster hunt, 3 angel-badge challenge
    uint8_t channelMode  = 0;  // 2 key music: the reports travel as 4106
    uint8_t familyBattle = 0;
    uint8_t ownSeat      = 0;
    uint8_t pillCount    = 0;  // 0..3
    uint8_t storedItems  = 0;
    uint8_t teamLayout   = 0;  // 0 solo, 1 two teams of two, 2 two of three, 3 three of two
    uint8_t stageLayout  = 0;  // 0..2, chooses the solo front spot
    std::array<uint8_t, 3> itemSlots{PLAY_EMPTY_ITEM, PLAY_EMPTY_ITEM, PLAY_EMPTY_ITEM};
};

// What the rules read of the local player's record.
struct PlayPlayer {
    uint8_t pillMode    = 0;  // 1 pills, 2 or 3 pill reports
    uint8_t rewardLimit = 0;  // rewards only up to 12
    bool    manualItems = false;
    int32_t reviveItem  = 0;
    int32_t reviveCount = 0;
    int32_t petKind     = 0;  // 0 without a current pet
    uint8_t petVariant  = 0;
    int32_t babyKind    = 0;  // 0 without a baby
};

// Services of the play state. Each may be left empty: the rule then skips that side effect.
struct PlayServices {
    std::function<uint32_t()>                  now;        // the local millisecond clock
    std::function<void(CMsg&, int32_t flag)>   send;       // the network handler's send
    std::function<bool()>                      connected;  // empty: connected
    std::function<void(int32_t)>               playSound;  // sound manager index
    std::function<void(int32_t)>               playRepeatingSound;
    std::function<void()>                      playWarning;
    std::function<void(uint8_t)>               showPills;  // the three pill lamps
    std::function<void(uint32_t)>              showItemPeriodScore;
    std::function<void()>                      startNoteBlink;
    std::function<void()>                      stopNotes;  // the note engine's play ends
    std::function<void()>                      stopBubbles;
    // GAME OVER begins: what the state shows and takes away with it.
    std::function<void()>                      gameOver;
    // Monster hunt: the local hunter is out, every frame while it stays out.
    std::function<void()>                      hunterDown;
    std::function<void(uint8_t slot, uint8_t)> milestone;  // the milestone pictures
    // The pet view: an action of the pet's kind, or of its variant when `variant` is set.
    std::function<void(uint8_t action, bool loop, bool variant)> petAction;
    std::function<void(uint8_t action, bool loop)>               babyAction;
    // An angel-badge task of the current step was met (or is no longer): its lamp and effect.
    std::function<void(uint8_t task, bool met)> angelTask;
    // Move-up: a passed segment's effect, and the effect of the gauge level just reached (1..3).
    std::function<void()>        segmentEffect;
    std::function<void(uint8_t)> levelUpEffect;
};

// Runs a service or hook of the play state when it is there: the screen, the sound and the
// dialogs come later than the rules, and a rule never needs them to be present.
template <typename Fn, typename... Args>
void PlayCall(const Fn& fn, Args&&... args) {
    if (fn) {
        fn(std::forward<Args>(args)...);
    }
}

// Writes one field of a report in wire order.
template <typename T>
CMsg& PlayWrite(CMsg& msg, T value) {
    return msg.WriteData(&value, sizeof(value));
}

// A group's hit ratio: hits of all judgements, 1 without any.
float PlayHitRatio(const std::array<uint16_t, 4>& counts);
// How long a dancer dances a group of a player with this ratio: whole, nine tenths, or not at all.
float PlayDurationFactor(float ratio);

class CPlayRules {
public:
    CPlayRules(PlayServices services, PlayRoom room, PlayPlayer player)
        : room(room), player(player), m_svc(std::move(services)) {}

    // The life change of each grade slot by the room's difficulty, for the kinds that have life.
    void SetLifeDeltas();

    // --- judgements ----------------------------------------------------------------------
    // One judgement of the local player; a rule may turn the grade into another (pills).
    void OnJudgement(uint8_t* grade);
    void ApplyRules(uint8_t* grade);
    void ApplyShowTimeRules(uint8_t* grade);
    void ApplyRoundRules(uint8_t* grade);

    // --- move-up segments ----------------------------------------------------------------
    void OnSegmentEnd(int32_t segment, uint8_t grade);
    void SendSegmentReport(int32_t segment, uint8_t grade);

    // --- dance groups --------------------------------------------------------------------
    // The boundary after group `group` of `groupCount`: the report with the duration of the
    // group two ahead scaled by this group's ratio. Returns the factor of the local dancer's
    // next group (the ratio of the group before), or nothing when the local dancer keeps its
    // dance (spectating, knocked out, the result open).
    std::optional<float> OnGroupEnd(uint32_t group, uint32_t groupCount, float durationTwoAhead);

    // --- knock-outs and GAME OVER (once per frame) ---------------------------------------
    // The step of the song's kind: ordinary, lover (kind 2), none for the rounds' own step and
    // the kinds without dancers.
    void StepKnockOuts();
    void CheckKnockOut();
    void CheckKnockOutLover();
    void SettleKnockOuts();

    // The state's members the rules share with it.
    PlayRoom                room;
    PlayPlayer              player;
    CDancer*                dancer    = nullptr;  // the local dancer, none while spectating
    bool                    spectator = false;
    // The stage match: GOOD and misses, like PERFECT and COOL, count only while alive.
    bool                    countOnlyAlive = false;
    // The stage match once its stage result shows: everyone down concludes nothing more.
    bool                    allDownHeld = false;
    uint8_t                 ownSlot   = PLAY_NO_SLOT;
    std::vector<CDancer*>   dancers;  // slot dancers, the dancer count long
    uint32_t                playerCount   = 1;
    uint32_t                groupCount    = 0;  // of the dance sequence, for the knock-out
    uint32_t                overPictures  = 0;  // game-over pictures loaded
    bool                    resultOpen    = false;
    bool                    specialPeriod = false;  // the note engine's special period
    int32_t                 noteCombo     = 0;      // the note engine's combo, copied per frame
    std::array<int32_t, 4>  lifeDeltas{};
    std::array<uint16_t, 4> counts{};       // since the last report
    std::array<uint32_t, 4> judgeCounts{};  // of the song
    std::array<uint32_t, 4> specialCounts{};
    std::array<uint32_t, 4> totals{};      // of every report sent
    std::vector<uint8_t>    judgementLog;  // grade - 1 per judgement, MISS as 0
    int32_t                 rewardStreak = 0, pillStreak = 0, rewardCount = 0, pillGrants = 0;
    bool                    itemScoreFlag = false;
    uint32_t                itemScore = 0, itemPeriodScore = 0;
    uint8_t                 pendingItem = PLAY_EMPTY_ITEM, pendingSeat = 0;
    uint32_t                pendingTime    = 0;
    int32_t                 itemJudgements = 0, itemHits = 0;
    bool                    showTimeActive = false;
    bool                    contestant     = false;
    int32_t                 segmentCount   = 0;
    uint8_t                 moveUpLevel    = 0;
    float                   lastRatio      = 1.0f;

    // Monster hunt: the manager's skills and the monster the dancers hunt (state 2 defeated).
    CMonsterHuntMgr* hunt         = nullptr;
    int32_t          monsterLife  = 0;
    int32_t          monsterState = 0;
    // Angel-badge challenge: the manager holding the current step's tasks.
    CAngelBadgeMgr* angels = nullptr;

    // Knock-outs: state 1 alone and out, 3 every dancer out; game over 1 begins, 2 runs, 3 ends.
    uint32_t knockOutState = 0, knockedOut = 0;
    uint32_t gameOverState = 0, gameOverFrame = 0, gameOverStamp = 0;

    uint32_t Now() const { return m_svc.now ? m_svc.now() : 0; }
    bool     Connected() const { return !m_svc.connected || m_svc.connected(); }
    void     Send(CMsg& msg, int32_t flag = 0);
    uint16_t ReportId() const;  // 4106 on the key-music channel, else 4014
    void     SendEmpty(uint16_t id, int32_t flag);
    void     Sound(int32_t index);
    void     RepeatingSound(int32_t index);
    void     Milestone(uint8_t index);
    void     ShowMilestone(uint8_t slot, uint8_t index) const {
            if (m_svc.milestone) {
                m_svc.milestone(slot, index);
        }
    }

private:
    bool     Alive() const;
    void     CountJudgement(uint8_t slot, bool special);
    uint8_t  ScoreGrade(uint8_t grade, bool hitsWhileDown);
    void     NonHit(bool keepCombo);
    void     Hit(bool normalBook, bool baby);
    void     MissReaction(bool baby);
    void     PetReaction(bool hit, bool baby);
    void     SegmentReaction(uint8_t grade);
    // The local dancer's life and gauge, counted as this song's room says.
    void     AddLife(int32_t delta);
    void     AddGauge(int32_t change);
    void     MonsterAttacks();
    void     AngelTasks();
    void     ShowPills();
    void     ItemScoreStep(int32_t base);
    bool     ItemRewards();
    void     Pills();
    void     Revive();
    void     SendKnockOutReport(bool lover = false);
    bool     GameOverStep();
    void     KnockOuts(bool lover);

    PlayServices m_svc;
};
