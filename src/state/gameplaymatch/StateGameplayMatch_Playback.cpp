// The recorded match played again behind the result screen: the replay dancers take the stage
// from the live ones and dance each song's recorded steps, song after song, while the recorded
// events move them, pose them and take the leavers away. The one rule: the replay view plays the
// recording; the match only hands it each song's dance as the recording reaches it.

#include "2DControl/CtlWindow.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/room/ReplayRecorder.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"

using namespace gameplaymatch;

namespace {

void UnlinkDancerNode(CSceneNode* node) {
    if (node != nullptr && node->GetParent() != nullptr) {
        node->GetParent()->RemoveChild(node);
    }
}

}  // namespace

// The match as the replay's stage: the seats' replay dancers on the song the recording is at.
class CMatchReplayStage final : public PlayReplayStage {
public:
    explicit CMatchReplayStage(CStateGameplayMatch& state) : m_state(state) {}

    CDancer* ReplayDancer(uint8_t seat) override {
        const CReplayRecorder* const recorder = m_state.m_replay.get();
        if (seat >= PLAY_SEATS || m_state.m_playbackLeft[seat] || recorder == nullptr ||
            recorder->GetPlayer(seat) == nullptr) {
            return nullptr;
        }
        return m_state.m_session->replays[seat].get();
    }
    uint32_t GroupCount() const override {
        const CDanceSequence* const sequence = Sequence();
        return sequence != nullptr ? sequence->GetGroupCount() : 0;
    }
    float StartGroup(uint8_t seat, uint32_t group, float duration) override {
        CDancer* const              dancer   = ReplayDancer(seat);
        const CDanceSequence* const sequence = Sequence();
        if (dancer == nullptr || sequence == nullptr || group >= sequence->GetGroupCount()) {
            return 0.0f;
        }
        dancer->SetDanceGroup(sequence->GetGroup(group), duration);
        dancer->StepDance();
        return float(sequence->GetGroupBeatCount(group) * m_state.m_playbackMsPerBeat);
    }
    void SeatLeft(uint8_t seat) override {
        CDancer* const dancer = ReplayDancer(seat);
        if (dancer == nullptr) {
            return;
        }
        UnlinkDancerNode(dancer->GetModel());
        UnlinkDancerNode(dancer->GetCompanion());
        dancer->HideHitEffect();
        dancer->ResetItemEffects();  // free effects would stay where the figure stood
        m_state.m_playbackLeft[seat] = true;
        m_state.m_tagShown[seat]     = false;
        if (m_state.m_screen) {
            if (Ctl2D::CCtlWindow* const tag = m_state.m_screen->NameTag(seat)) {
                tag->Show(false);
            }
        }
    }
    void Pose(uint8_t seat, uint8_t pose) override {
        if (CDancer* const dancer = ReplayDancer(seat)) {
            dancer->PlayPose(pose);
        }
    }
    void Rank(uint8_t seat, int32_t rank) override {
        if (CDancer* const dancer = ReplayDancer(seat)) {
            dancer->ShowRankEffect(rank);
        }
    }
    void NextRound() override { m_state.NextPlaybackRound(); }

private:
    const CDanceSequence* Sequence() const {
        return m_state.m_playbackSong != nullptr ? m_state.m_playbackSong->sequence : nullptr;
    }

    CStateGameplayMatch& m_state;
};

bool CStateGameplayMatch::IsPlayingBack() const {
    return m_playbackView && m_replay && m_replay->GetState() == REPLAY_PLAYING;
}

const CDancer* CStateGameplayMatch::GetPlaybackDancer(uint8_t seat) const {
    return m_playbackStage ? m_playbackStage->ReplayDancer(seat) : nullptr;
}

// The results are in: the recording plays from its start, its steps waiting for its first song.
// A spectator recorded nothing of its own and watches the results without it.
void CStateGameplayMatch::StartPlayback() {
    if (m_stage || !m_replay || m_playbackView || IsSpectator()) {
        return;
    }
    if (m_svc.now) {
        m_replay->SetClock(m_svc.now);  // the replay keeps the match's time
    }
    m_playbackStage = std::make_unique<CMatchReplayStage>(*this);
    // A plain game to the view: the match's team modes are no dance play kinds.
    m_playbackView =
        std::make_unique<CPlayReplayView>(*m_replay, *m_playbackStage, 0, ReplayEventTable::Whole);
    m_playbackView->HoldSteps(true);
    m_playbackView->KeepEventsOnRestart(true);
    m_playbackView->Start(Now(), false);
}

// The recording reached the start of its next song: that song's dance and beat, group 0 on every
// replay dancer, and its recorded steps once group 0 has run.
void CStateGameplayMatch::NextPlaybackRound() {
    if (m_playbackRound + 1 >= int32_t(MATCH_ROUNDS)) {
        MRV_LOG_WARNING("the match's replay starts a song past its fifth; ignored");
        return;
    }
    ++m_playbackRound;
    m_playbackView->SetRound(uint32_t(m_playbackRound));
    const MatchRoundSong& song     = m_rounds[size_t(m_playbackRound)].song;
    const CDanceSequence* sequence = song.sequence;
    m_playbackSong                 = &song;
    m_playbackMsPerBeat            = 0;
    m_playbackGroupMs              = 0;
    m_playbackGroupStart           = Now();
    m_playbackRoundWait            = true;
    if (sequence == nullptr || sequence->GetGroupCount() == 0) {
        return;
    }
    m_playbackMsPerBeat =
        PlayBeatLength(song.chartSeconds, song.measures, sequence->GetHeaderValue()).value_or(0);
    m_playbackGroupMs = sequence->GetGroupBeatCount(0) * m_playbackMsPerBeat;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (CDancer* const dancer = m_playbackStage->ReplayDancer(seat)) {
            dancer->SetDanceGroup(sequence->GetGroup(0), sequence->GetGroupDuration(0));
            dancer->StepDance();
        }
    }
}

bool CStateGameplayMatch::StepPlayback() {
    if (!IsPlayingBack()) {
        return false;
    }
    CPlaySession& s = *m_session;
    if (!m_playbackShown) {
        // The replay dancers take the stage from the live ones, their tags by seat.
        m_playbackShown = true;
        s.replayPlaying = true;
        for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
            if (CDancer* const dancer = s.slots[slot].get()) {
                UnlinkDancerNode(dancer->GetModel());
                UnlinkDancerNode(dancer->GetCompanion());
                dancer->HideHitEffect();
                dancer->ResetItemEffects();  // its items' effects would stay on the empty stage
            }
        }
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            m_tagShown[slot] = false;
            if (m_screen) {
                if (Ctl2D::CCtlWindow* const tag = m_screen->NameTag(slot)) {
                    tag->Show(false);
                }
            }
        }
        CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            CDancer* const dancer = m_playbackStage->ReplayDancer(seat);
            if (dancer == nullptr) {
                continue;
            }
            for (CAvatarModel* const model : {dancer->GetModel(), dancer->GetCompanion()}) {
                if (root != nullptr && model != nullptr && model->GetParent() == nullptr) {
                    root->AddChild(model);
                }
            }
            dancer->PlayIdle();
        }
    }
    const uint32_t now = Now();
    m_playbackView->Frame(now);
    if (m_playbackRoundWait && now - m_playbackGroupStart >= m_playbackGroupMs) {
        m_playbackRoundWait = false;
        m_playbackView->RestartSteps();
    }
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (CDancer* const dancer = m_playbackStage->ReplayDancer(seat)) {
            dancer->UpdateDance(uint8_t(m_room.teamMode));
            dancer->Update();
        }
    }
    if (m_phase == MATCH_PHASE_PLAYING) {
        m_phase = MATCH_PHASE_OVER;
    }
    return true;
}
