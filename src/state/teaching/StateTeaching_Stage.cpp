// The lesson's scene from the sample packs: a light, the fixed camera, the teacher with its
// picture above it, the song held paused and the chart on its board. Built on the main thread
// when the loading thread has read the lesson's dance; everything goes with the stage.

#include "state/teaching/StateTeaching_local.h"

#include <algorithm>

#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/BillboardAnim.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "dialog/teaching/TeachingDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "note/NoteBoard.h"
#include "note/NotePlay.h"
#include "note/NoteSoundOutput.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/DiskFile.h"
#include "system/HierarchyResource.h"
#include "system/LightNode.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"

namespace {

// Builds one lesson's scene and carries out what the tutorial's phases ask of it. The constructor
// goes from pictures and light through teacher, billboard and song to the board and the camera,
// and after that the state drives the stage through short calls. News flows back the other way:
// the note's judgement and start-marker delegates call the state, which therefore has to outlive
// the board. Missing managers or figures turn calls into no-ops or neutral answers, so callers
// need no tests of their own. The destructor takes out of the scene and the camera manager what
// the constructor put there.
constexpr const char* kFrames      = "Teaching\\Black.an";
constexpr const char* kTeachingJudgeScript = "script\\judge.lua";
// 0.03 frames per millisecond is 30 frames a second.
constexpr float       kNormalSpeed = 0.03f;  // frames per millisecond
constexpr float       kBillboard[2] = {32.0f, 32.0f};
// The tutorial's camera looks from the front at the teacher's chest; the sample figures stand
// about twice the height it frames, so it looks from twice as far along the same line.
constexpr Vec3        kCameraTarget = {-20, 40, 0};
constexpr Vec3        kCameraEye    = {20, 60, -260};
constexpr float       kBillboardHeight = 104.0f;  // above the teacher's head

// The installation's judge script, as the play state judges with when the server sent none;
// the tutorial always judges by it, never by a server's.
std::unique_ptr<CJudgeScript> MakeTutorialJudge() {
    std::string text;
    CDiskFile   file;
    if (file.Open(kTeachingJudgeScript)) {
        text.assign(file.GetSize(), '\0');
        // A short read counts as no script at all, so half a script is not handed to the judge.
        if (file.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) {
            text.clear();
        }
    }
    if (text.empty()) {
        MRV_LOG_WARNING("the tutorial has no judge script (%s): every press misses",
                        kTeachingJudgeScript);
    }
    // A judge is made even from an empty text, so the board gets one in either case.
    return std::make_unique<CJudgeScript>(text);
}

class CSampleTeachingStage final : public ITeachingStage {
public:
    CSampleTeachingStage(CStateTeaching& state, uint8_t lesson, const CDanceSequence* sequence)
        : m_sequence(sequence) {
        // Without the picture manager m_frames stays empty, and ShowFrame then hides the
        // billboard.
        if (g_pUIPicMgr != nullptr) {
            SetCurrentPack("Datas\\UI.bin");
            g_pUIPicMgr->GetAnim(kFrames, &m_frames);
            ResetCurrentPack();
        }
        CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
        if (root != nullptr) {
            m_light.SetDirection({-1, -1, 1});
            m_light.m_diffuse = {0.7f, 0.7f, 0.7f, 1};
            // The root is given the address of a member, so the destructor has to unlink the light
            // before the stage's memory goes.
            root->AddChild(&m_light);
        }
        BuildTeacher(lesson);
        m_billboard.CreateFromFrames(m_frames, kBillboard, 0, kBillboardHeight, 0, 1.0f, nullptr);
        ShowFrame(TEACHING_GO_FRAME);
        // This second call decides what is seen at the start: the lesson's introduction picture,
        // or nothing if the list lacks it.
        ShowFrame(TeachingIntroFrame(lesson));
        if (g_pSoundMgr != nullptr) {
            // The song is only loaded here; the start-marker handler in BuildBoard resumes it,
            // which ties it to the chart.
            g_pSoundMgr->LoadSong("music\\" + state.GetChartName() + ".ogg");
        }
        BuildBoard(state);
        if (g_pCameraMgr != nullptr) {
            m_camera.InitLookAt(kCameraEye, kCameraTarget);
            g_pCameraMgr->ChangeCamera(&m_camera);
        }
    }

    // The members are destroyed after this body, so camera, model and light are still valid while
    // they are being detached. The default camera comes first, because the manager was given the
    // address of m_camera.
    ~CSampleTeachingStage() override {
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
            g_pCameraMgr->ClearCameraLists();
        }
        if (m_board != nullptr) {
            m_board->Unload();
        }
        if (m_teacher != nullptr && m_teacher->GetModel() != nullptr) {
            if (CSceneNode* const parent = m_teacher->GetModel()->GetParent()) {
                parent->RemoveChild(m_teacher->GetModel());
            }
        }
        if (CSceneNode* const parent = m_light.GetParent()) {
            parent->RemoveChild(&m_light);
        }
    }

    void Narrate(int32_t kind) override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBGM(kind, 0);
        }
    }
    void TeacherPlay(int32_t category, uint8_t index) override {
        if (m_teacher != nullptr) {
            m_teacher->PlayAction(static_cast<uint8_t>(category), index, 0, 0);
        }
    }
    // With no motion player the motion counts as ended. MainStep waits on this answer in two
    // phases and would otherwise stay there for good when the teacher has no model.
    bool TeacherMotionEnded() const override {
        const CMotionPlayer* const player = TeacherPlayer();
        return player == nullptr || !player->IsPlaying() || player->IsAtEnd();
    }
    void TeacherNormalSpeed() override {
        if (CMotionPlayer* const player = TeacherPlayer()) {
            player->m_speed = kNormalSpeed;
        }
    }
    // The full form passes the group's own duration and the other form passes 0. StepDance follows
    // at once, so the new group is taken up in this call rather than at the next TeacherUpdate.
    void TeacherGroup(uint32_t group, bool fullLength) override {
        if (m_teacher == nullptr || m_sequence == nullptr) {
            return;
        }
        m_teacher->SetDanceGroup(m_sequence->GetGroup(group),
                                 fullLength ? m_sequence->GetGroupDuration(group) : 0.0f);
        m_teacher->StepDance();
    }
    // Keeps the teacher's score from a grade. Grades 3 and 4 lengthen the run and may raise its
    // peak; any other grade ends the run. From zero, the grades 4, 3, 2 give runs of 1, 2, 0, a
    // peak of 2, one cool and one bad. Grade 4 adds to the run alone, and grades outside 2 to 4
    // count as misses.
    void TeacherJudged(uint8_t grade) override {
        if (m_teacher == nullptr) {
            return;
        }
        CDancer& t = *m_teacher;
        if (grade == 4 || grade == 3) {
            ++t.count;
            t.peak = std::max(t.peak, t.count);
        } else {
            t.count = 0;
        }
        if (grade == 3) {
            ++t.cool;
        } else if (grade == 2) {
            ++t.bad;
        } else if (grade != 4) {
            t.AddMisses(1);
        }
    }
    void TeacherUpdate() override {
        if (m_teacher != nullptr) {
            m_teacher->UpdateDance(0);
        }
    }
    void ShowFrame(int32_t frame) override {
        // A shorter picture list shows nothing for the frames it lacks.
        const TexFrame* const shown = TeachingFrameAt(m_frames, frame);
        m_billboard.SetVisible(shown != nullptr);
        if (shown != nullptr) {
            m_billboard.SetFrame(*shown);
        }
    }
    void StartChart() override {
        if (m_board != nullptr) {
            m_board->GetNote()->StartPlay(0);
        }
    }
    void StepChart() override {
        if (m_board != nullptr) {
            m_board->Update(1);
        }
    }
    // A missing board counts as an ended chart, so MainStep can still reach EndLesson.
    bool ChartEnded() const override {
        return m_board == nullptr || m_board->GetNote()->GetPlayPhase() == 5;
    }
    void StopSong() override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopSong();
        }
    }
    void RenderChart() override {
        if (m_board != nullptr) {
            m_board->Render(1);
        }
    }
    // Zero without a dance, which keeps SetUpLesson from asking for the beats of group 0 and
    // MainStep from starting it.
    uint32_t GroupCount() const override {
        return m_sequence != nullptr ? m_sequence->GetGroupCount() : 0;
    }
    uint32_t GroupBeats(uint32_t group) const override {
        return m_sequence != nullptr ? m_sequence->GetGroupBeatCount(group) : 0;
    }
    uint32_t BeatLengthMs() const override { return m_beatLength; }
    // In seconds, as ShowSongTime divides it by 60.
    int32_t  SongRemaining() const override {
        return g_pSoundMgr != nullptr ? g_pSoundMgr->GetSongRemaining() : 0;
    }
    CNewNote* GetNote() const override { return m_board != nullptr ? m_board->GetNote() : nullptr; }
    int32_t   SongLength() const override {
        return m_board != nullptr ? m_board->GetNote()->GetSongTime() : 0;
    }

private:
    // Null when the dancer, its model or the model's hierarchy is missing, so callers test the
    // result.
    CMotionPlayer* TeacherPlayer() const {
        CAvatarModel* const model = m_teacher != nullptr ? m_teacher->GetModel() : nullptr;
        return model != nullptr && model->GetHierarchy() != nullptr
                   ? model->GetHierarchy()->GetMotionPlayer()
                   : nullptr;
    }

    // Dresses the teacher through a temporary player record, so it is built by the same call as a
    // player's avatar. The six items go in before FillDefaultParts, which then works on a record
    // that already holds the lesson's clothes.
    void BuildTeacher(uint8_t lesson) {
        const TeachingTeacher& look = TeachingTeacherOf(lesson);
        CPlayerInfo            record;
        record.gender = look.male;
        for (size_t slot = 0; slot < 6; ++slot) {
            record.worn[slot] = look.items[slot];
        }
        record.FillDefaultParts();
        CAvatarModel* model = nullptr;
        try {
            SetCurrentPack("Datas\\Avatar.bin");
            model = CreatePlayerAvatar(record, true, true, false);
            ResetCurrentPack();
        } catch (const CMrvException& e) {
            // The pack selection outlives this call, so it is put back on the failing path as
            // well.
            ResetCurrentPack();
            MRV_LOG_ERROR("the teacher of lesson %u: %s", lesson, e.what());
        }
        // The dancer is made even when the model failed. The lesson then runs without a visible
        // teacher, and TeacherMotionEnded answers true.
        m_teacher = std::make_unique<CDancer>(look.male, model);
        m_teacher->FindBodyBones();
        m_teacher->PlayAction(0, TEACHING_RANDOM_MOTION, 0, 0);
        if (model != nullptr && g_pSceneMgr != nullptr) {
            g_pSceneMgr->GetRoot()->AddChild(model);
        }
    }

    // Makes the board with its judge, connects time, sound and pictures, reads the chart and hooks
    // up the state. The beat length comes last because it needs the loaded chart's measures and
    // song time.
    void BuildBoard(CStateTeaching& state) {
        SNoteRoomInputs inputs;
        m_board = std::make_unique<CNoteBoard>(inputs, MakeTutorialJudge());
        CNewNote* const note = m_board->GetNote();
        if (g_pInstanceMgr != nullptr) {
            note->SetLocalTime(g_pInstanceMgr->GetLocalTime());
        }
        if (g_pSoundMgr != nullptr) {
            m_sound = std::make_unique<CNoteSoundMgrOutput>(*g_pSoundMgr);
            // The note receives a bare pointer; the stage keeps the output itself in m_sound.
            note->SetSoundOutput(m_sound.get());
        }
        if (g_pGameConfig != nullptr) {
            m_board->SetScreenSize(g_pGameConfig->m_screenWidth, g_pGameConfig->m_screenHeight);
        }
        m_board->LoadPictures(SNoteSkinInputs{}, GetMtRandom().Next());
        // Puts the pack selection back after the pictures and before the chart is read.
        ResetCurrentPack();
        note->ResetPlayState();
        note->SetSpeed(1);
        note->SetSongId(0);
        note->SetLevel(0);
        const std::string song = "Music\\" + state.GetChartName() + ".ogg";
        if (!note->LoadNote(song.c_str())) {
            ThrowError(__FILE__, __LINE__, "CStateTeaching::SetUpLesson", "cannot read the chart %s",
                       song.c_str());
        }
        // Reset once more, now with the chart loaded, before any handler is attached.
        note->ResetPlayState();
        // The handler holds the state by reference and passes on only the grade, narrowed to a
        // byte.
        note->m_onJudgement.Add(NewDelegateFn<SGradeRecord*>([&state](SGradeRecord* record) {
            state.OnJudgement(static_cast<uint8_t>(record->grade));
        }));
        note->m_onStartMarker.Add(NewDelegateFn<int32_t, CNewNote*>([&state](int32_t, CNewNote*) {
            // The state hears of the start before the song sounds. MainStep moves on to the
            // dancing phase once it sees m_songStarted.
            state.OnSongStarted();
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->ResumeSong();
            }
        }));
        // Negative counts become 0 before the cast, as they would turn into huge unsigned values.
        const uint32_t measures = static_cast<uint32_t>(std::max(note->GetMeasureCount(), 0));
        const uint32_t perBeat  = m_sequence != nullptr ? m_sequence->GetHeaderValue() : 0;
        // For example, 120 seconds with 60 measures of 4 beats give 120000 / 240 = 500 ms a beat,
        // so a group of 8 beats lasts 4000 ms. The division drops fractions of a millisecond.
        const uint32_t seconds  = static_cast<uint32_t>(std::max(note->GetSongTime(), 0));
        // No measures or no beats to a measure leave no groups to time.
        m_beatLength = measures != 0 && perBeat != 0 ? seconds * 1000 / (measures * perBeat) : 0;
    }

    // Borrowed from the state and may be null; it has to stay valid as long as the stage does.
    const CDanceSequence*               m_sequence;
    std::vector<TexFrame>               m_frames;
    CLightNode                          m_light;
    CCamera                             m_camera;
    std::unique_ptr<CDancer>            m_teacher;
    CBillboardAnim                      m_billboard;
    std::unique_ptr<CNoteBoard>         m_board;
    std::unique_ptr<CNoteSoundMgrOutput> m_sound;
    uint32_t                            m_beatLength = 0;
};

}  // namespace

// Call it only when the lesson's dance has been read: the stage takes the sequence pointer once
// and does not ask for it again.
std::unique_ptr<ITeachingStage> MakeSampleTeachingStage(CStateTeaching& state) {
    return std::make_unique<CSampleTeachingStage>(state, state.GetLesson(), state.GetSequence());
}
