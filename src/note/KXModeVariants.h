/*
 * Runs the bar-by-bar play of the sub-modes. In the variants Update steps the countdown and the
 * judge window, and a press in an armed window goes through Judge to RunJudgement, which calls the
 * subclass hooks in a fixed order. A bar let pass can reach the same frame through OnPlayBar and
 * OnMissedBar. The hooks share *m_level, m_judgeCount, m_finishReady and m_pendingSkip, and the
 * countdown set by the level rule keeps the judge closed until it has run out. Init has to come
 * first, since it sets the start level and takes the first move.
 */
#pragma once

// The rule classes of the beat-battle sub-modes. Normal keeps the base's judgement; Free, Sync,
// Crazy, Pet and Family share one frame step and one judgement frame and differ in how the
// level rises, how a bar without a press ends, and how the gauge is drawn. After a MISS, Sync,
// Crazy and Pet report the next judgement only as skipped.

#include <cstdint>

#include "note/KXMode.h"

class CKXModeNormal : public CKXMode {
public:
    using CKXMode::CKXMode;

    void    OnPlayBar(KXKeyEvents& arrows) override;
    int32_t TakeLevelMove() override;
};

// What the five variant classes share.
class CKXModeVariant : public CKXMode {
public:
    using CKXMode::CKXMode;

    void Init(uint8_t subMode, uint32_t seed) override;
    void Update() override;
    void OnPlayBar(KXKeyEvents& arrows) override;

    // The class's judging operation.
    virtual void Judge(int32_t value) = 0;

    int32_t GetJudgeCount() const { return m_judgeCount; }
    bool    IsPendingSkip() const { return m_pendingSkip; }

protected:
    // One judgement as it is handed from hook to hook. It is filled in step by step: number and
    // grade are still 0 when PrepareEntry sees it.
    struct SVariantEntry : SEntry {
        int32_t grade   = 0;
        int32_t number  = 0;
        int32_t sel     = 0;  // 1 when the press came before the bar line
        bool    petTurn = false;
        bool    ownTurn = true;
        // Set by the level rule when the pet judges next; the choice of the next move, its level
        // and the level event depend on it.
        bool    petNext = false;
    };

    virtual int32_t StartLevel() const = 0;
    virtual int32_t FirstAdvance() const { return -1; }
    // False where the class raises m_judgeCount itself or does without it.
    virtual bool    CountsJudgement() const { return true; }
    virtual void    ApplyLevelRule(SVariantEntry& entry) = 0;
    virtual void    UpdatePendingSkip(const SVariantEntry& entry);
    virtual void    FireJudged(SVariantEntry& entry);
    virtual void    PrepareEntry(SVariantEntry&) const {}
    virtual bool    ReportsJudgement(const SVariantEntry&) const { return true; }
    virtual bool    MarkField(const SVariantEntry&) const { return MarksOn(); }
    virtual bool    DisarmsOnJudgement() const { return true; }
    virtual void    SendJudgement(const SVariantEntry& entry);
    virtual bool    EightKeysField() const { return EightKeysOn(); }
    virtual void    FireLevelChanged(const SVariantEntry& entry);
    // Called when Update crosses a bar line; countedDown tells that the countdown was above 0
    // before this line lowered it.
    virtual void    OnBarLine(bool countedDown) { (void)countedDown; }
    virtual bool    ArmsAfterEnd() const { return false; }
    // Called only in bars strictly between the start bar and the end bar.
    virtual void    AfterPlayBar() {}
    // Drawn every frame over the rest, in replays too.
    virtual void DrawOverlay() {}
    // A bar of play ended without a press after the judge window passed.
    virtual void OnMissedBar();
    // The judgement frame around the class's level rule.
    void RunJudgement(int32_t value);
    void Up();
    void FinishBackToSix(const SVariantEntry& entry);
    void Sound(const SVariantEntry& entry);
    void UpdateGaugeScale();

    bool ShowsMoveList() const override { return !m_pendingSkip; }
    void DrawIcons() override;
    void DrawIndicator(float phase) override;

    int32_t m_lastJudgedHalfBar = 0;
    bool    m_variantBarJudged  = false;
    bool    m_missSeen          = false;
    bool    m_judgedOnce        = false;
    int32_t m_judgeCount        = 0;
    // True when the next judgement is to be skipped: it still goes through the level rule, but
    // raises no judged event.
    bool    m_pendingSkip       = false;
};

class CKXModeFree final : public CKXModeVariant {
public:
    using CKXModeVariant::CKXModeVariant;

    void  Init(uint8_t subMode, uint32_t seed) override;
    void  Judge(int32_t value) override { RunJudgement(value); }
    float GetFreeGauge() const { return m_freeGauge; }

private:
    int32_t StartLevel() const override { return 6; }
    int32_t FirstAdvance() const override { return -2; }
    bool    CountsJudgement() const override { return false; }
    void    OnMissedBar() override;
    void    ApplyLevelRule(SVariantEntry& entry) override;
    // A MISS already costs level and power here, so no judgement is skipped and the flag keeps the
    // false that Init gave it.
    void    UpdatePendingSkip(const SVariantEntry&) override {}
    bool    MarkField(const SVariantEntry& entry) const override {
        return MarksOn() && !entry.finishMode;
    }
    // The judge stays armed; m_variantBarJudged and the new countdown stop a second judgement in
    // the same window.
    bool DisarmsOnJudgement() const override { return false; }
    void FireLevelChanged(const SVariantEntry& entry) override;
    void DrawIcons() override;
    void DrawIndicator(float phase) override;

    // The share of the needed power gathered so far, from 0 up to but not including 1, because a
    // full gauge is emptied at once.
    float m_freeGauge = 0;
};

// Sync and Family rise by judgements counted at each level.
class CKXModeSync : public CKXModeVariant {
public:
    using CKXModeVariant::CKXModeVariant;

    void Judge(int32_t value) override { RunJudgement(value); }

protected:
    int32_t StartLevel() const override { return m_subMode == 4 ? 6 : 1; }
    bool    EightKeysField() const override { return m_subMode == 3 || m_subMode == 4; }
    void    ApplyLevelRule(SVariantEntry& entry) override;
    // levelNineCount is how many judgements at level 9 ready the finish: 7 in sub-mode 4,
    // otherwise 6.
    void    JudgeBarByLevel(SVariantEntry& entry, int32_t levelNineCount);
    void    JudgeBarFromSix(SVariantEntry& entry);
    bool    EndsDrawing() const override { return m_stopped; }
};

class CKXModeFamily final : public CKXModeSync {
public:
    using CKXModeSync::CKXModeSync;

    void    Init(uint8_t subMode, uint32_t seed) override;
    int32_t GetTurn() const { return m_turn; }
    // Whether the own seat judges when `count` judgements were counted at this level.
    bool HasTurnAt(int32_t count) const;

private:
    int32_t StartLevel() const override { return 6; }
    void    ApplyLevelRule(SVariantEntry& entry) override { JudgeBarByLevel(entry, 6); }
    // Clearing the flag after each judgement means that a MISS never causes the next one to be
    // skipped.
    void    UpdatePendingSkip(const SVariantEntry&) override { m_pendingSkip = false; }
    void    FireJudged(SVariantEntry& entry) override;
    void    PrepareEntry(SVariantEntry& entry) const override;
    // Asked after the count was raised, so it looks up the count plus 2: a count of 1 gives 3,
    // which is place 0 in the team, the same place PrepareEntry found from 0.
    bool    ReportsJudgement(const SVariantEntry& entry) const override;
    bool    EightKeysField() const override { return false; }
    void    OnBarLine(bool countedDown) override;
    bool    ArmsAfterEnd() const override { return true; }
    void    AfterPlayBar() override;
    bool    ShowsMoveList() const override;
    bool    EndsDrawing() const override { return IsOnlooker(); }

    // Stays -1 until the first bar inside the play range makes it 0; each later bar line adds one.
    int32_t m_turn        = -1;
    // True until AfterPlayBar has made that first step, so the step is taken once per Init.
    bool    m_turnStarted = true;
};

class CKXModeCrazy final : public CKXModeVariant {
public:
    using CKXModeVariant::CKXModeVariant;

    void Judge(int32_t value) override { RunJudgement(value); }
    bool IsCrazyFlag() const { return m_crazyFlag; }
    void                SetRecordedCrazyStage(uint8_t event) override;
    std::array<bool, 3> GetCrazyStages() const {
        return {m_crazyStage1, m_crazyStage2, m_crazyStage3};
    }

private:
    int32_t StartLevel() const override { return 6; }
    void    ApplyLevelRule(SVariantEntry& entry) override;
    void    UpdatePendingSkip(const SVariantEntry& entry) override;
    void    FireJudged(SVariantEntry& entry) override;
    void    OnBarLine(bool countedDown) override;
    void    DrawOverlay() override;
    void    DrawMoveBoards(float phase) override;
    void    UpdateCrazyScale();
    void    DrawIndicator(float phase) override;

    // Set while the finish of level 11 waits to be performed.
    bool m_crazyFlag      = false;
    // Each step of the count-in sets one of these three flags and clears the one before it.
    bool m_crazyStage1    = false;
    bool m_crazyStage2    = false;
    bool m_crazyStage3    = false;
    bool m_finishConsumed = false;
};

class CKXModePet final : public CKXModeVariant {
public:
    using CKXModeVariant::CKXModeVariant;

    void Judge(int32_t value) override { RunJudgement(value); }
    bool IsPetTurn() const { return m_petTurn; }
    // A replay does not run the level rule that flips the turn, so the turn has to be set from
    // outside.
    void SetRecordedPetTurn(bool turn) override { m_petTurn = turn; }

private:
    int32_t StartLevel() const override { return 1; }
    bool    CountsJudgement() const override { return *m_level < 6; }
    void    PrepareEntry(SVariantEntry& entry) const override { entry.petTurn = m_petTurn; }
    void    ApplyLevelRule(SVariantEntry& entry) override;
    void    UpdatePendingSkip(const SVariantEntry& entry) override;
    void    SendJudgement(const SVariantEntry& entry) override;
    void    FireLevelChanged(const SVariantEntry& entry) override;
    void    DrawIndicator(float phase) override;

    bool m_petTurn     = false;
    bool m_keepPending = false;
};
