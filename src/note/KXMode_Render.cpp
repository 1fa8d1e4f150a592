// The base rules' drawing step: the count-in, the move boards, the icons, the level indicator
// with its eased gauge, and the beat bar last. A replay draws what was recorded.

#include <cmath>
#include <numbers>

#include "KXMode.h"
#include "note/NoteBoard.h"

// Eases from the old gauge value to the new one over 170 units of LocalNow. Halfway, at x = 0.5, s
// * s is about 0.146, so the gauge has covered some 85% of the distance.
float CKXMode::EasedGauge() {
    float x = static_cast<float>(LocalNow() - m_gaugeTime) / 170.0f;
    if (x > 1.0f) {
        // The reached target becomes the start of the next change.
        m_gaugeFrom = m_gaugeTo;
        x           = 1.0f;
    }
    const float s = std::sin((1.0f - x) * (1.0f - x) * std::numbers::pi_v<float> * 0.5f);
    return m_gaugeFrom + (1.0f - s * s) * (m_gaugeTo - m_gaugeFrom);
}

int32_t CKXMode::MoveRows() const {
    return m_moveList.empty() ? 3 : static_cast<int32_t>(m_moveList.size());
}

void CKXMode::DrawMoveBoards(float phase) {
    m_beatDisplay->DrawBoards(phase, MoveRows(), m_finishReady);
}

void CKXMode::DrawIcons() {
    if (!m_keySequence) {
        return;
    }
    m_beatDisplay->DrawKeyCountIcon(m_keySequence->GetEightKeyState());
    m_beatDisplay->DrawChance(m_keySequence->GetMarkState());
}

void CKXMode::DrawIndicator(float) {
    // A replay takes the recorded value and so leaves the easing state alone.
    const float gauge = m_replayMode ? m_recordedGauge : EasedGauge();
    m_beatDisplay->DrawLevelIndicator(m_finishMode, *m_level, gauge, m_finishReady, 1.0f);
}

// The early return comes before the projection is set, so each path that changes the render state
// also restores it.
void CKXMode::Render(float phase) {
    if (!m_beatDisplay) {
        return;
    }
    SetScreenOrthoProjection();
    RenderCountIn(m_startBar, m_bar, m_endBar, phase);
    if (m_replayMode) {
        if (m_movesShown) {
            m_beatDisplay->SetMoves(m_moveList, m_currentMove);
            DrawMoveBoards(phase);
        }
        DrawIcons();
        DrawIndicator(phase);
        m_beatDisplay->DrawBeatBar(phase);
    } else {
        // Cleared first, so it ends true just on frames that draw the boards.
        m_movesShown = false;
        if (!EndsDrawing()) {
            if (ShowsMoveList() && m_showMoves != 0 && GetCountdown() == 0 && m_keySequence) {
                m_keySequence->GetState(m_moveList, m_currentMove);
                m_beatDisplay->SetMoves(m_moveList, m_currentMove);
                DrawMoveBoards(phase);
                m_movesShown = true;
            }
            DrawIcons();
            DrawIndicator(phase);
            m_beatDisplay->DrawBeatBar(phase);
        }
    }
    RestoreSpriteRenderState();
}

// m_countInSounds goes 0, 1, 2, so each sound plays once however many frames a bar lasts. The
// second needs the first to have played. The caller must have checked m_beatDisplay.
void CKXMode::RenderCountIn(int32_t startBar, int32_t bar, int32_t, float phase) {
    if (bar < startBar) {
        m_beatDisplay->DrawReady();
    } else if (bar == startBar) {
        m_beatDisplay->DrawStart();
        if (m_countInSounds == 0) {
            PlaySE(224, 1, 0);
            m_countInSounds = 1;
        }
    } else if (bar == startBar + 1) {
        m_beatDisplay->DrawCountdown(phase);
        if (m_countInSounds == 1) {
            PlaySE(225, 0, 0);
            m_countInSounds = 2;
        }
    }
}
