#pragma once

// The beat-battle play display: the beat bar with its ball and pulsing light, up to three rows
// of boards with the arrows of the upcoming moves, the level and finish indicators, the key-count
// and chance icons and the count-in pictures. The rules own one and call it from their drawing
// step, after the screen projection is set; every picture goes through the one sprite.
//
// All pictures come from "Datas\KXMode.bin" when the display is made; none is loaded in play.

#include <array>
#include <cstdint>
#include <vector>

#include "2DControl/CtlSprite.h"
#include "note/KXMove.h"

class ILocalTime;

// The beat curves of a bar phase: the display leads the bar by three quarters; `pulse` is 1 on
// each quarter line and 0 half way between, `quarter` the nearest quarter line (0..3).
struct SKXBeatCurves {
    float   lead    = 0;
    float   pulse   = 0;
    int32_t quarter = 0;
};
SKXBeatCurves KXBeatCurves(float phase);

class CKXBeatDisplay {
public:
    static constexpr int32_t ARROW_DIRECTIONS = 10;
    static constexpr int32_t LOOP_FRAMES      = 8;
    static constexpr int32_t PUSH_FRAMES      = 7;
    static constexpr int32_t ROWS             = 3;

    CKXBeatDisplay();
    ~CKXBeatDisplay();
    CKXBeatDisplay(const CKXBeatDisplay&)            = delete;
    CKXBeatDisplay& operator=(const CKXBeatDisplay&) = delete;

    void    SetMoves(const std::vector<CDanceMove>& moves, const CDanceMove& typed);
    uint8_t MatchMove() const;  // the first move the typed keys begin, 0 when none

    void DrawBeatBar(float phase);
    void DrawBoards(float phase, int32_t rows, bool finishReady);
    void DrawCrazyBoards(int32_t level, float phase, int32_t rows, bool finishReady);
    void DrawLevelIndicator(bool finishMode, int32_t level, float gauge, bool finishReady,
                            float fill);
    void DrawFreeLevelIndicator(int32_t level, float gauge, bool finishReady);
    void DrawPetRound(int32_t round, float fill);
    void DrawKeyCountIcon(int32_t kind);
    void DrawChance(int32_t kind);
    void DrawReady();
    void DrawStart();
    void DrawCountdown(float phase);
    void DrawCrazyReady();
    void DrawCrazyStart();
    void DrawCrazyCountdown(float phase);
    void DrawCrazyDanceTime();

    // The local timer the animations run on (none: time 0), and the room's sub-mode, whose
    // eight-key kinds draw the eight-key arrows.
    void SetLocalTime(const ILocalTime* time) { m_time = time; }
    void SetSubMode(int32_t subMode) { m_subMode = subMode; }
    // The replay's clock corrections: recorded times are measured on the replay's clock.
    void SetClockCorrection(uint32_t base, uint32_t offset) {
        m_clockBase   = base;
        m_clockOffset = offset;
    }

    const CDanceMove&              GetTypedMove() const { return m_typedMove; }
    const std::vector<CDanceMove>& GetMoves() const { return m_moves; }
    bool                           IsBright() const { return m_bright != 0; }
    uint8_t                        GetEightKeyIconState() const { return m_eightKeyIconState; }

private:
    using LoopFrames = std::array<std::array<uint32_t, LOOP_FRAMES>, ARROW_DIRECTIONS>;
    using PushFrames = std::array<std::array<uint32_t, PUSH_FRAMES>, ARROW_DIRECTIONS>;
    using PerArrow   = std::array<uint32_t, ARROW_DIRECTIONS>;
    enum class BoardKind { Plain, Crazy };
    struct SBoardPictures {
        std::array<uint32_t, 2> normal{}, color{}, light{};
    };

    void     LoadPictures();
    uint32_t Now() const;
    uint32_t Strength() const { return m_bright != 0 ? 0xFFFFFFFFu : 0x7FFFFFFFu; }
    void     DrawScaled(float x, float y, uint32_t texture, uint32_t colour, float scale);
    void     DrawCut(float x, float y, uint32_t texture, uint32_t colour, float part);
    void     SetAdditive(bool on) const;
    void DrawRowBoards(int32_t row, const SKXBeatCurves& curves, int32_t alpha, bool finishReady,
                       const SBoardPictures& pictures, bool additive);
    void DrawAllBoards(float phase, int32_t rows, bool finishReady, BoardKind kind);
    void DrawArrows(const CDanceMove& move, int32_t row, uint32_t colour, BoardKind kind);
    uint32_t ArrowPicture(const CDanceMove& move, int32_t key, int32_t digit, bool typed,
                          BoardKind kind) const;
    void     DrawGlow(uint32_t texture, float gauge, bool bright);
    void     DrawFilled(float x, uint32_t texture, float numberX, int32_t number, float fill);
    void     DrawCount(const std::array<uint32_t, 4>& counts, float phase);

    std::vector<CDanceMove> m_moves;
    CDanceMove              m_typedMove;
    CHudSprite              m_sprite;
    uint8_t                 m_bright            = 0;
    uint8_t                 m_eightKeyIconState = 0;
    uint32_t                m_clockBase         = 0;
    uint32_t                m_clockOffset       = 0;
    int32_t                 m_subMode           = 0;
    const ILocalTime*       m_time              = nullptr;

    uint32_t       m_judgeBar = 0, m_judgeLight = 0, m_judgeBall = 0;
    SBoardPictures m_boards, m_crazyBoards;
    LoopFrames     m_normal{}, m_normalMarked{}, m_hit{}, m_hitEight{};
    PushFrames     m_push{}, m_pushEight{}, m_pushMarked{}, m_pushMarkedEight{};
    PushFrames     m_petHardPush{}, m_petNormalPush{};
    PerArrow       m_petHardHit{}, m_petHardNormal{}, m_petNormalHit{}, m_petNormalNormal{};
    uint32_t       m_finishMove = 0, m_freeBack = 0, m_freeFront = 0, m_freeStyle = 0;
    uint32_t       m_levelPicture = 0, m_petRound = 0;
    std::array<uint32_t, KX_MAX_LEVEL + 1> m_levelNumbers{};  // [1..11]
    uint32_t                               m_ready = 0, m_start = 0;
    std::array<uint32_t, 4>                m_startCount{};  // [1..3]
    uint32_t                               m_crazyReady = 0, m_crazyStart = 0, m_crazyDanceTime = 0;
    std::array<uint32_t, 4>                m_crazyCount{};  // [1..3]
    uint32_t                               m_fourKey = 0, m_eightKey = 0, m_chance = 0;
};
