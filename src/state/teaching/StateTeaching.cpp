// The tutorial's life: construction, the pictures and the screen, the loading thread, the
// messages, the rules of a lesson's result and the exit.

#include "state/teaching/StateTeaching.h"
#include "state/teaching/StateTeaching_local.h"

#include <cstdio>

#include "2DControl/CtlLabel.h"
#include "avatar/DanceSequence.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Exit hands this same string to UnloadPics, so the folder loaded and the folder released stay the
// same one.
constexpr const char* PICTURES = "Teaching\\";
constexpr const char* LAYOUT   = "Teaching\\MrvGamePlay.xml";

}  // namespace

// --- the rules --------------------------------------------------------------------------------

bool TeachingPassed(const TeachingCounts& counts) {
    // The counts are widened to double before they are added, so large 32-bit counts cannot wrap.
    // Counts of {50, 31, 10, 9} give 81 / 100 and pass; {50, 30, 10, 10} give 80 / 100 and fail.
    const double hits = static_cast<double>(counts[0]) + counts[1];
    const double all  = hits + counts[2] + counts[3];
    // The bar is the single-precision 0.8, a hair above 0.8: exactly 80 percent fails, and no
    // judgement (0 / 0) compares false.
    return hits / all >= static_cast<double>(0.8f);
}

// The sums are 64-bit so that adding the 32-bit counts cannot wrap. With no judgements this
// returns 1.0, while TeachingPassed fails the same counts, so the ratio must not stand in for the
// verdict.
float TeachingHitRatio(const TeachingCounts& counts) {
    const uint64_t hits = static_cast<uint64_t>(counts[0]) + counts[1];
    const uint64_t all  = hits + counts[2] + counts[3];
    return all == 0 ? 1.0f : static_cast<float>(hits) / static_cast<float>(all);
}

// Lesson n keeps its title, pass and fail at 1 + 3n, 2 + 3n and 3 + 3n, except that lesson 0 has
// its title at 0. Lesson 1 uses 4, 5 and 6; lesson 3 uses 10, 11 and 12, just below
// TEACHING_GO_FRAME at 13. Adding a lesson would run into that frame.
int32_t TeachingIntroFrame(uint8_t lesson) {
    return lesson == 0 ? 0 : 1 + 3 * lesson;
}

int32_t TeachingPassFrame(uint8_t lesson) {
    return 2 + 3 * lesson;
}

int32_t TeachingFailFrame(uint8_t lesson) {
    return 3 + 3 * lesson;
}

// The sign is tested before the cast, because a negative index would become a huge size_t. The
// pointer refers into the caller's vector and lasts only as long as its elements stay in place.
const TexFrame* TeachingFrameAt(const std::vector<TexFrame>& frames, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < frames.size()
               ? &frames[static_cast<size_t>(index)]
               : nullptr;
}

// --- life -------------------------------------------------------------------------------------

CStateTeaching::CStateTeaching() : m_sequence(std::make_unique<CDanceSequence>()) {
    // Both defaults can be replaced through the setters; a replacement for m_load has to be in
    // place before Initialize, which starts the thread that calls it.
    m_makeStage = [](CStateTeaching& state) { return MakeSampleTeachingStage(state); };
    m_load      = [](CStateTeaching& state) { state.LoadLesson(); };
    AddLoadingPicture("Loading_1.png");
    DrawLoadingPicture(0, 1, 4);
    m_constructed = ClockNowMs();
}

CStateTeaching::~CStateTeaching() {
    // The thread works on this object's members, so it must finish before they are destroyed.
    // Destroying a std::thread that is still joinable would also end the process.
    if (m_loader.joinable()) {
        m_loader.join();
    }
    // A run that ends on a loader error deletes the state without its exit; the keys and the
    // note display still return to the player.
    RestorePlayerKeys();
    RestoreNoteSettings();
}

void CStateTeaching::LoadPics() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(PICTURES);
        g_pUIPicMgr->LoadPics("arrow\\");
    }
}

void CStateTeaching::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\Ui.bin");
    UI()->LoadScreen(LAYOUT);
    IUIHost& ui = *UI();
    if (Ctl2D::CCtlEventSink* const left = ui.FindControl("left")) {
        left->m_onCommand.Add(NewDelegate(this, &CStateTeaching::OnLeftClick));
    }
    m_musicName  = ui.FindControlAs<Ctl2D::CCtlLabel>("musicname");
    m_musicLevel = ui.FindControlAs<Ctl2D::CCtlLabel>("musiclev");
    m_musicTime  = ui.FindControlAs<Ctl2D::CCtlLabel>("musictime");
    ResetCurrentPack();
}

void CStateTeaching::Initialize() {
    // Without a configuration the tutorial falls back to lesson 0.
    m_lesson = g_pGameConfig != nullptr ? g_pGameConfig->m_tutorialLesson : 0;
    if (m_lesson >= TEACHING_LESSONS) {
        // Nothing would index the teacher, frame and narration tables with it.
        MRV_LOG_ERROR("the tutorial has no lesson %u; back to the server selection", m_lesson);
        // Returning here leaves the loader unstarted and the note settings untouched, so
        // m_noteSettingsKept stays 0 and there is nothing to put back.
        m_badLesson = 1;
        return;
    }
    char name[16];
    std::snprintf(name, sizeof(name), "qelm%u", m_lesson);
    // The loading thread reads this name, so it must be complete before the thread starts. Lesson
    // 2 gives "qelm2", from which LoadLesson makes "qelm2.dps".
    m_chartName = name;
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    if (UI() != nullptr) {
        UI()->DismissMessageBox();
        UI()->StopFade();
        UI()->EnableScreen(true);
    }
    // Cleared before the thread exists; clearing it afterwards could wipe out the completion mark
    // of a quick load.
    m_loaderDone = false;
    m_loader     = std::thread([this] {
        m_load(*this);
        // Set last, so whoever sees true also sees everything the load has written.
        m_loaderDone = true;
    });
    if (g_pGameConfig != nullptr) {
        // The lesson shows its notes solid on the left; the player's own display comes back.
        m_ownTransparency  = g_pGameConfig->GetNoteTransparency();
        m_ownPadPos        = g_pGameConfig->GetNotePadPos();
        m_noteSettingsKept = 1;
        g_pGameConfig->SetNoteTransparency(255);
        g_pGameConfig->SetNotePadPos(0);
    }
}

void CStateTeaching::RestoreNoteSettings() {
    // Without this flag a tutorial that never saved the settings would write the zeros of
    // m_ownTransparency and m_ownPadPos over the player's values. Clearing it lets both Exit and
    // the destructor call this.
    if (m_noteSettingsKept == 0 || g_pGameConfig == nullptr) {
        return;
    }
    m_noteSettingsKept = 0;
    g_pGameConfig->SetNoteTransparency(m_ownTransparency);
    g_pGameConfig->SetNotePadPos(m_ownPadPos);
}

// Runs on the loading thread by default. The dance must be loaded before BindMotions works on the
// same sequence, and each step needs its own pack to be current.
void CStateTeaching::LoadLesson() {
    try {
        SetCurrentPack("Datas\\Dance.bin");
        const std::string dance = m_chartName + ".dps";
        if (!m_sequence->Load(dance.c_str())) {
            ThrowError(__FILE__, __LINE__, "CStateTeaching::LoadLesson", "cannot read the dance %s",
                       dance.c_str());
        }
        ResetCurrentPack();
        SetCurrentPack("Datas\\Motion.bin");
        m_sequence->BindMotions();
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        // An exception that left the thread's function would end the process, so the error is
        // handed on as text instead.
        SetStateLoadError(e.what());
    }
}

int32_t CStateTeaching::PollLessonLoading() {
    return PollSideLoader(m_loader, m_loaderDone, "CStateTeaching::WaitLoading");
}

void CStateTeaching::WaitLoading() {
    DrawLoadingPicture(0, 1, 4);
}

void CStateTeaching::RestorePlayerKeys() {
    if (g_pGameConfig == nullptr || g_pGameConfig->m_tutorialKeysSet == 0) {
        return;
    }
    // Cleared first, so a later call, such as the destructor's after Exit, cannot overwrite keys
    // the player has changed since.
    g_pGameConfig->m_tutorialKeysSet = 0;
    g_pGameConfig->SetKeyMap(g_pGameConfig->m_keysBeforeTutorial);
    g_pGameConfig->ApplyKeyMap();
}

void CStateTeaching::Exit() {
    if (m_exited != 0) {
        return;
    }
    m_exited = 1;
    // The loader may still be filling m_sequence, so it is joined before the sequence is released
    // below.
    if (m_loader.joinable()) {
        m_loader.join();
        SetStateLoadError("");
    }
    if (m_stage != nullptr) {
        m_stage->StopSong();
    }
    m_stage.reset();  // the camera, the teacher, the board and the light go with the scene
    if (g_pMotionLib != nullptr) {
        g_pMotionLib->ClearDanceMotions();
    }
    m_sequence.reset();
    RestorePlayerKeys();
    RestoreNoteSettings();
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->UnloadPics(PICTURES);
        } catch (const CMrvException&) {
            // Already in the log; leaving must not stop the switch.
        }
    }
}

// --- messages ---------------------------------------------------------------------------------

void CStateTeaching::Send(const CMsg& msg, int32_t flag) const {
    // A replacement sender takes precedence over the network. With neither a sender nor a net
    // handler the message is dropped silently.
    if (m_send) {
        m_send(msg, flag);
    } else if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void CStateTeaching::OnMessage(CMsg& msg) {
    if (msg.GetID() != MSG_TUTORIAL_RECORDED) {
        return;
    }
    // Only the answer to our report shows the pass: an unasked record must not jump a lesson
    // that is still loading or playing to its result.
    if (m_awaitingRecord == 0) {
        MRV_LOG_WARNING("a tutorial record came unasked; ignored");
        return;
    }
    // One report accepts one record; a second would otherwise restart the result.
    m_awaitingRecord = 0;
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_stateBytes[2] = static_cast<uint8_t>(m_lesson + 1);
    }
    // The time is read afresh because the answer comes later than EndLesson's own time, and the
    // result is timed from here.
    ShowResult(true, ClockNowMs());
}

// --- the result -------------------------------------------------------------------------------

void CStateTeaching::OnJudgement(uint8_t grade) {
    const size_t kind = grade == 4 ? 0 : grade == 3 ? 1 : grade == 2 ? 2 : 3;
    ++m_counts[kind];
    if (m_stage != nullptr) {
        m_stage->TeacherJudged(grade);
    }
}

void CStateTeaching::OnSongStarted() {
    m_songStarted = 1;
}

void CStateTeaching::EndLesson(uint32_t now) {
    m_judged = 1;
    if (m_stage != nullptr) {
        m_stage->StopSong();
    }
    const bool passed = TeachingPassed(m_counts);
    m_passed          = passed ? 1 : 0;
    const uint8_t furthest = g_pGameConfig != nullptr ? g_pGameConfig->m_stateBytes[2] : 0;
    // The stored byte is one more than the lesson last recorded. After lesson 1 is recorded it
    // holds 2: passing lesson 1 again (1 >= 2 is false) shows the result at once, while passing
    // lesson 2 is reported first.
    if (passed && m_lesson >= furthest) {
        CMsg report(MSG_TUTORIAL_PASSED);
        MsgWriteByte(report, static_cast<uint8_t>(m_lesson + 1));
        Send(report, 0);
        m_awaitingRecord = 1;  // no time-out: "left" always leaves
        return;
    }
    ShowResult(passed, now);
}

// Reached straight from EndLesson, or from OnMessage once a reported pass is recorded. For lesson
// 2 it shows frame 8 on a pass and 9 on a failure.
void CStateTeaching::ShowResult(bool passed, uint32_t now) {
    if (m_stage != nullptr) {
        m_stage->ShowFrame(passed ? TeachingPassFrame(m_lesson) : TeachingFailFrame(m_lesson));
    }
    m_judgedAt = now;
    m_phase    = TEACH_PHASE_RESULT_TALK;
}

// The flag keeps a second call from starting the fade again. Disabling the screen and the dialog
// layer is undone for the screen by Initialize, which also stops a running fade.
void CStateTeaching::Leave() {
    if (m_leaving != 0) {
        return;
    }
    m_leaving = 1;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSE(1);
    }
    m_nextState = STATE_LOBBY_SEL;
    if (UI() != nullptr) {
        UI()->FadeOut(TEACHING_FADE_MS);
        UI()->EnableScreen(false);
        UI()->EnableDialogLayer(false);
    }
}

void CStateTeaching::OnLeftClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Leave();
}
