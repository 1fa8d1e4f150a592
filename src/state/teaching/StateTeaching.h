#pragma once

// The tutorial (state 9): a teacher introduces the lesson chosen in the server selection's
// lesson dialog, dances beside the player's chart and judges it. The lesson passes when PERFECT
// and COOL make more than 80 percent of the judgements; a lesson passed for the first time is
// reported (1013) and the tutorial waits for the server's record (1014) before it shows the
// pass. Leaving, by "left" or after the result, fades back to the server selection.
//
// The phases: 0 loading, 3 the loading picture until 10 s after construction, 4 the teacher's
// introduction, 5 a wait of 10 s after loading, 6 waiting for the song, 7 playing (and waiting
// for 1014), 8 the result's narration, 9 the result's motion, 10 leaving.
//
// The rules: the lesson is one of 0..3, or the tutorial returns to the server selection at
// once; the player's own four-key layout, set aside by the lesson dialog, and the note display
// settings the tutorial plays with are the player's own again whichever way the tutorial ends.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "state/IState.h"
#include "system/TextureMgr.h"

class CMsg;
class CDanceSequence;
class CNewNote;
namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
}  // namespace Ctl2D

constexpr int32_t STATE_TEACHING = 9;

enum TeachingPhase : uint32_t {
    TEACH_PHASE_LOADING       = 0,
    TEACH_PHASE_INTRO_WAIT    = 3,
    TEACH_PHASE_INTRO         = 4,
    TEACH_PHASE_CHART_WAIT    = 5,
    TEACH_PHASE_SONG_WAIT     = 6,
    TEACH_PHASE_PLAYING       = 7,
    TEACH_PHASE_RESULT_TALK   = 8,
    TEACH_PHASE_RESULT_MOTION = 9,
    TEACH_PHASE_LEAVING       = 10,
};

constexpr uint8_t  TEACHING_LESSONS     = 4;
constexpr int32_t  TEACHING_GO_FRAME    = 13;
constexpr uint32_t TEACHING_INTRO_MS    = 10000;  // the loading picture after construction
constexpr uint32_t TEACHING_CHART_MS    = 10000;  // the teacher's time before the chart
constexpr uint32_t TEACHING_FADE_MS     = 1000;
constexpr int32_t  TEACHING_NARRATION   = 100;    // background music kinds: 100 + 3 x lesson
constexpr int32_t  TEACHING_CATEGORY_INTRO = 30;
constexpr int32_t  TEACHING_CATEGORY_PASS  = 31;
constexpr int32_t  TEACHING_CATEGORY_FAIL  = 32;
constexpr uint8_t  TEACHING_RANDOM_MOTION  = 255;

// Judgement counts: PERFECT, COOL, BAD and MISS (grades 4, 3, 2 and any other).
using TeachingCounts = std::array<uint32_t, 4>;
// More than 80 percent PERFECT and COOL; no judgement at all fails.
bool TeachingPassed(const TeachingCounts& counts);
// PERFECT and COOL over all judgements, 1.0 before the first.
float TeachingHitRatio(const TeachingCounts& counts);
// The frames of "Teaching\Black.an": each lesson's title, pass and fail, and "go".
int32_t TeachingIntroFrame(uint8_t lesson);
int32_t TeachingPassFrame(uint8_t lesson);
int32_t TeachingFailFrame(uint8_t lesson);
// A frame of the list, null past its end (a shorter list shows nothing).
const TexFrame* TeachingFrameAt(const std::vector<TexFrame>& frames, int32_t index);

// What the tutorial does with its scene: the teacher, the narration, the picture above the
// teacher and the chart. The sample packs' one, or a test's.
class ITeachingStage {
public:
    virtual ~ITeachingStage() = default;

    virtual void     Narrate(int32_t kind)                          = 0;
    virtual void     TeacherPlay(int32_t category, uint8_t index)   = 0;  // 255: any of the category
    virtual bool     TeacherMotionEnded() const                     = 0;
    virtual void     TeacherNormalSpeed()                           = 0;
    virtual void     TeacherGroup(uint32_t group, bool fullLength)  = 0;
    virtual void     TeacherJudged(uint8_t grade)                   = 0;
    virtual void     TeacherUpdate()                                = 0;
    virtual void     ShowFrame(int32_t frame)                       = 0;
    virtual void     StartChart()                                   = 0;
    virtual void     StepChart()                                    = 0;
    virtual bool     ChartEnded() const                             = 0;
    virtual void     StopSong()                                     = 0;
    virtual void     RenderChart()                                  = 0;
    virtual uint32_t GroupCount() const                             = 0;
    virtual uint32_t GroupBeats(uint32_t group) const               = 0;
    virtual uint32_t BeatLengthMs() const                           = 0;
    virtual int32_t  SongRemaining() const                          = 0;  // whole seconds
    virtual int32_t  SongLength() const                             = 0;  // whole seconds
    virtual CNewNote* GetNote() const { return nullptr; }  // the chart's engine, if one runs
};

class CStateTeaching : public IState {
public:
    using Sender     = std::function<void(const CMsg&, int32_t)>;
    using LessonLoad = std::function<void(CStateTeaching&)>;
    using StageMaker = std::function<std::unique_ptr<ITeachingStage>(CStateTeaching&)>;

    CStateTeaching();
    ~CStateTeaching() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override;
    void WaitLoading() override;

    // Replacements for tests: where messages go, the loading thread's work and the scene.
    void SetSender(Sender sender) { m_send = std::move(sender); }
    void SetLessonLoad(LessonLoad load) { m_load = std::move(load); }
    void SetStageMaker(StageMaker maker) { m_makeStage = std::move(maker); }

    // 1 while the lesson's loading thread runs, else 0; a loader error is raised once here.
    int32_t PollLessonLoading();
    // The "left" button and the end of the result: fade out, then the server selection.
    void Leave();
    // The note engine's judgement and song start.
    void OnJudgement(uint8_t grade);
    void OnSongStarted();

    uint32_t              GetPhase() const { return m_phase; }
    uint8_t               GetLesson() const { return m_lesson; }
    const TeachingCounts& GetCounts() const { return m_counts; }
    bool                  IsPassed() const { return m_passed != 0; }
    bool                  ShowsLoadingPicture() const { return m_loadingScreen != 0; }
    int32_t               GetNextState() const { return m_nextState; }
    uint32_t              GetGroupIndex() const { return m_groupIndex; }
    float                 GetLastHitRatio() const { return m_lastHitRatio; }
    const std::string&    GetChartName() const { return m_chartName; }
    CDanceSequence*       GetSequence() const { return m_sequence.get(); }
    ITeachingStage*       GetStage() const { return m_stage.get(); }

    // The player's own four-key layout back, if the lesson dialog set it aside.
    static void RestorePlayerKeys();

private:
    void LoadLesson();
    void RestoreNoteSettings();
    void SetUpLesson(uint32_t now);
    void StepGroups(uint32_t now);
    void EndLesson(uint32_t now);
    void ShowResult(bool passed, uint32_t now);
    void ShowSongTime() const;
    void Send(const CMsg& msg, int32_t flag) const;
    void OnLeftClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);

    Sender     m_send;
    LessonLoad m_load;
    StageMaker m_makeStage;

    std::unique_ptr<ITeachingStage> m_stage;
    std::unique_ptr<CDanceSequence> m_sequence;
    std::thread                     m_loader;
    std::atomic<bool>               m_loaderDone{false};
    Ctl2D::CCtlLabel*               m_musicName = nullptr;
    Ctl2D::CCtlLabel*               m_musicLevel = nullptr;
    Ctl2D::CCtlLabel*               m_musicTime = nullptr;

    std::string    m_chartName;
    TeachingCounts m_counts{};
    uint32_t       m_constructed   = 0;
    uint32_t       m_firstStep     = 0;
    uint32_t       m_notesReady    = 0;
    uint32_t       m_groupStart    = 0;
    uint32_t       m_groupIndex    = 0;
    uint32_t       m_groupInterval = 0;
    uint32_t       m_judgedAt      = 0;
    uint32_t       m_phase         = TEACH_PHASE_LOADING;
    float          m_lastHitRatio  = 1.0f;
    int32_t        m_nextState     = -1;
    uint8_t        m_lesson        = 0;
    uint8_t        m_badLesson     = 0;
    uint8_t        m_judged        = 0;
    uint8_t        m_passed        = 0;
    uint8_t        m_songStarted   = 0;
    uint8_t        m_awaitingRecord = 0;
    uint8_t        m_loadingScreen = 0;  // the loading picture covers the frame
    uint8_t        m_leaving       = 0;
    uint8_t        m_exited        = 0;
    uint8_t        m_noteSettingsKept = 0;
    uint8_t        m_ownTransparency  = 0;
    uint8_t        m_ownPadPos        = 0;
};
