// The pets of a replay: in a pet show (room mode 2) the recorded pet dances its own dance group
// after group, plays its motions at the recorded events and at the players' cheers, and blinks
// red while it is called; its dance ends with its last event.

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include "platform/LogMgr.h"

namespace {

constexpr uint32_t REPLAY_PET_BLINK_MS   = 100;
constexpr uint32_t REPLAY_PET_LAST_GROUP = 50;
constexpr uint32_t REPLAY_PET_LOOP_GROUP = 5;
// The recorded pet's motions: called (37), answering (38), the end of its dance (39).
constexpr int32_t REPLAY_PET_CALLED_MOTION = 25;
constexpr int32_t REPLAY_PET_ANSWER_MOTION = 26;
constexpr int32_t REPLAY_PET_END_MOTION    = 27;

}  // namespace

uint32_t ReplayNextShowPetGroup(uint32_t group) {
    return group >= REPLAY_PET_LAST_GROUP ? REPLAY_PET_LOOP_GROUP : group + 1;
}

bool CStateReplay::PetShowGame() const {
    return m_file && m_scene && m_file->header[REPLAY_INFO_ROOM_MODE] == REPLAY_ROOM_PET_SHOW &&
           m_scene->ShowPetStands();
}

void CStateReplay::StepPetShow(uint32_t now) {
    if (!PetShowGame() || !m_view || m_view->GetStep() != CPlayReplayView::Step::Stepping) {
        return;
    }
    if (!m_petDanceOver && !m_scene->ShowPetBusy()) {
        m_scene->ShowPetGroup(m_petGroup);
        m_petGroup = ReplayNextShowPetGroup(m_petGroup);
        m_petBlink = false;
        m_scene->ShowPetTint(false);
    }
    if (m_petBlink && now - m_petBlinkMark >= REPLAY_PET_BLINK_MS) {
        m_petBlinkMark = now;
        m_scene->ShowPetTint(m_petTintNext);
        m_petTintNext = !m_petTintNext;
    }
}

void CStateReplay::PetShowEvent(int32_t kind) {
    if (!PetShowGame()) {
        MRV_LOG_WARNING("replay pet event %d without a pet on the stage ignored", kind);
        return;
    }
    switch (kind) {
        case 37:
            m_scene->ShowPetMotion(REPLAY_PET_CALLED_MOTION);
            m_scene->ShowPetTint(true);
            m_petBlink     = true;
            m_petTintNext  = false;
            m_petBlinkMark = Now();
            break;
        case 38:
            m_scene->ShowPetMotion(REPLAY_PET_ANSWER_MOTION);
            m_petBlink = true;
            break;
        default:
            m_petDanceOver = true;
            m_scene->ShowPetMotion(REPLAY_PET_END_MOTION);
            m_scene->ShowPetTint(false);
            m_petBlink = false;
            break;
    }
}

void CStateReplay::PetShowCheer(int32_t motion) {
    if (!PetShowGame() || m_petDanceOver) {
        return;
    }
    m_scene->ShowPetMotion(motion);
    m_petBlink = true;
}

void CReplayStageLink::PetMotion(int32_t kind) {
    m_state.PetShowEvent(kind);
}
