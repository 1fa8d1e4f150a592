#pragma once

// Angel certification: the task group of the step being certified with its conditions, the
// built-in table of the eleven steps, and the badges' pictures (sixteen small and sixteen big
// frames, the badge of rank r being frame r - 1). The play state tests the tasks during the song
// and at its end; whether the certification passed is the server's word in the result message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/GameEffect.h"
#include "system/TextureMgr.h"

class CMsg;

class CAngelBadgeMgr;
inline CAngelBadgeMgr* g_pAngelBadgeMgr = nullptr;

// Condition kinds of a certification task.
enum AngelTaskKind : uint8_t {
    ANGEL_TASK_SCORE = 1,
    ANGEL_TASK_COOL  = 5,  // COOL and BAD
    ANGEL_TASK_MISS  = 7,
    ANGEL_TASK_HIT_RATE = 8,  // in hundredths of a percent
    ANGEL_TASK_COMBO = 9,  // 999 = ALL COMBO
};

class IAngelBadgeTask {
public:
    virtual ~IAngelBadgeTask()                          = default;
    virtual void        SetKind(uint8_t kind)           = 0;
    virtual uint8_t     GetKind() const                 = 0;
    virtual void        SetTarget(int32_t target)       = 0;
    virtual int32_t     GetTarget() const               = 0;
    virtual void        SetDone(uint8_t done)           = 0;
    virtual uint8_t     IsDone() const                  = 0;
    virtual void        SetEndOnly(uint8_t endOnly)     = 0;
    virtual uint8_t     IsEndOnly() const               = 0;
    virtual void        SetText(const std::string& txt) = 0;
    virtual std::string GetText() const                 = 0;
    virtual void        ShowPassEffect(int32_t row)     = 0;
};

class CAngelBadgeTask : public IAngelBadgeTask {
public:
    static constexpr int32_t EFFECT_PASS = 124;

    void        SetKind(uint8_t kind) override { m_kind = kind; }
    uint8_t     GetKind() const override { return m_kind; }
    void        SetTarget(int32_t target) override { m_target = target; }
    int32_t     GetTarget() const override { return m_target; }
    void        SetSecondTarget(int32_t target) { m_second = target; }
    int32_t     GetSecondTarget() const { return m_second; }
    void        SetDone(uint8_t done) override { m_done = done; }
    uint8_t     IsDone() const override { return m_done; }
    void        SetEndOnly(uint8_t endOnly) override { m_endOnly = endOnly; }
    uint8_t     IsEndOnly() const override { return m_endOnly; }
    void        SetText(const std::string& text) override { m_text = text; }
    std::string GetText() const override { return m_text; }
    // Effect 124 over pass mark `row`, drawn through its own camera, on the task's emitter,
    // made on the first pass by the game's maker (none without it: nothing shows).
    void ShowPassEffect(int32_t row) override;

    const IGameEffect* GetEffect() const { return m_effect.get(); }

private:
    uint8_t        m_kind    = 0;
    int32_t        m_target  = 0;
    int32_t        m_second  = -1;  // the BAD threshold of a COOL task
    uint8_t        m_endOnly = 0;
    uint8_t        m_done    = 0;
    std::string                  m_text;
    std::unique_ptr<IGameEffect> m_effect;
};

class IAngelBadgeTaskGroup {
public:
    using Tasks                                          = std::vector<IAngelBadgeTask*>;
    virtual ~IAngelBadgeTaskGroup()                      = default;
    virtual uint8_t          GetStep() const             = 0;
    virtual void             Build(uint8_t step)         = 0;
    virtual void             SetSongLevel(uint8_t level) = 0;
    virtual uint8_t          GetSongLevel() const        = 0;
    virtual std::string      GetName() const             = 0;
    virtual Tasks&           GetTasks()                  = 0;
    virtual IAngelBadgeTask* CreateTask(uint8_t kind)    = 0;
};

class CAngelBadgeTaskGroup : public IAngelBadgeTaskGroup {
public:
    explicit CAngelBadgeTaskGroup(uint8_t step);
    ~CAngelBadgeTaskGroup() override;
    CAngelBadgeTaskGroup(const CAngelBadgeTaskGroup&)            = delete;
    CAngelBadgeTaskGroup& operator=(const CAngelBadgeTaskGroup&) = delete;

    uint8_t     GetStep() const override { return m_step; }
    void        Build(uint8_t step) override;
    void        SetSongLevel(uint8_t level) override { m_songLevel = level; }
    uint8_t     GetSongLevel() const override { return m_songLevel; }
    std::string GetName() const override { return m_name; }
    Tasks&      GetTasks() override { return m_tasks; }
    // A new task of the kind with its targets from the step's row; null for a kind the table
    // has no condition for (hit rate among them) and for every kind of a step past the table.
    IAngelBadgeTask* CreateTask(uint8_t kind) override;

private:
    Tasks       m_tasks;  // owned, in display order
    uint8_t     m_step = 0;
    std::string m_name;  // GBK
    uint8_t     m_songLevel = 0;
};

class CAngelBadgeMgr {
public:
    static constexpr size_t      STEP_TASKS  = 3;  // the play screen has three pass marks
    static constexpr uint8_t     TOP_RANK    = 10;
    static constexpr size_t      STEPS       = 11;
    static constexpr const char* FOLDER      = "AngelBadge\\";
    static constexpr const char* SMALL_ANIM  = "AngelBadge\\Angel_Badge_Small.an";
    static constexpr const char* BIG_ANIM    = "AngelBadge\\Angel_Badge_Big.an";
    static constexpr size_t      BADGE_COUNT = 16;

    CAngelBadgeMgr();
    virtual ~CAngelBadgeMgr();
    CAngelBadgeMgr(const CAngelBadgeMgr&)            = delete;
    CAngelBadgeMgr& operator=(const CAngelBadgeMgr&) = delete;

    virtual void OnMessage(CMsg& /*msg*/) {}
    // Whether the local player's TP reaches the next rank's threshold; never at the top rank.
    bool CanCertifyNextStep() const;
    // One condition against the row of the step being certified; false past the table.
    bool TestCondition(uint8_t kind, int32_t value, int32_t second) const;
    // Empties and refills both lists from the UI pack; true when both hold sixteen frames.
    bool LoadBadgePictures();
    // The small badge's frame of ranks 1..10, for a control to show; null otherwise.
    const TexFrame* GetSmallBadge(uint8_t rank);
    void Initialize() {}
    void EndStep();
    // Replaces the current group with a new one for the step.
    IAngelBadgeTaskGroup* StartStep(uint8_t step);
    IAngelBadgeTaskGroup* GetTaskGroup() const { return m_group.get(); }
    uint8_t               GetStep() const { return m_step; }

    const std::vector<TexFrame>& GetSmallFrames() const { return m_small; }
    const std::vector<TexFrame>& GetBigFrames() const { return m_big; }

    // Set by the play state on leaving a certification song, and from the result message.
    uint8_t returned = 0;
    uint8_t passed   = 0;

private:
    std::unique_ptr<IAngelBadgeTaskGroup> m_group;
    uint8_t                               m_step = 0;
    std::vector<TexFrame>                 m_small;
    std::vector<TexFrame>                 m_big;
};

// One row of the certification table; -1 is no requirement, a COMBO of 999 is ALL COMBO.
struct AngelStepRow {
    const char* name;  // UTF-8
    uint32_t    tp;
    uint8_t     songLevel;
    int32_t     combo, score, cool, bad, miss, hitRate;
};
// The row of a step; null past the table.
const AngelStepRow* AngelStep(uint8_t step);
