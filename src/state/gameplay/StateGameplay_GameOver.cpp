// GAME OVER on the play state's side: the rules decide when it comes and step its pictures;
// here the pictures are loaded by the note style, the chart is ended, what the song showed
// of the new-lean and the hunt is taken off, and the current picture is drawn centred over the
// note field.

#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "state/gameplay/StateGameplay_Screen.h"

#include <algorithm>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlSprite.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint8_t GAME_OVER_IDLE_ACTION = 0;  // the monster's pet action once nobody dances

}  // namespace

const char* PlayGameOverList(uint8_t noteStyle) {
    switch (noteStyle) {
        case 3:
            return "gameover8\\gameover.an";
        case 4:
            return "gameover9\\gameover.an";
        case 5:
            return "gameover10\\gameover.an";
        case 7:
        case 8:
            return "gameover2\\gameover.an";
        default:
            return "gameover5\\gameover.an";
    }
}

void CStateGameplay::LoadGameOverPictures() {
    if (g_pTextureMgr != nullptr && m_gameOverPictures.empty()) {
        const CScopedPack effects("Datas\\effect.bin");
        g_pTextureMgr->LoadList(PlayGameOverList(m_room.noteStyle), &m_gameOverPictures);
    }
    // A missing list leaves GAME OVER without pictures: the rules then skip its animation.
    m_session->rules.overPictures = static_cast<uint32_t>(m_gameOverPictures.size());
    if (!m_gameOverSprite) {
        m_gameOverSprite = std::make_unique<Ctl2D::CCtlSprite>();
    }
}

void CStateGameplay::ReleaseGameOverPictures() {
    if (g_pTextureMgr != nullptr) {
        for (const uint32_t picture : m_gameOverPictures) {
            if (picture != 0) {
                g_pTextureMgr->Release(picture);
            }
        }
    }
    m_gameOverPictures.clear();
    m_session->rules.overPictures = 0;
    m_gameOverSprite.reset();
    m_gameOverDrawn = 0;
}

// The rules have ended the chart and started the pictures: the new-lean marks and the shift
// sign go with the song, and a hunt's monster stands idle, its blink over.
void CStateGameplay::RemoveLeanMarks() {
    if (m_room.bytes.subKind != 4) {
        return;
    }
    if (m_screenEffects) {
        m_screenEffects->RemoveLeanEffects();
    }
    if (m_screen) {
        if (Ctl2D::CCtlEventSink* const sign = m_screen->Control("Key_shift")) {
            sign->Show(false);
        }
    }
}

void CStateGameplay::BeginGameOverAnimation() {
    RemoveLeanMarks();
    if (m_room.bytes.subKind != 2) {
        return;
    }
    CPlaySession& s             = *m_session;
    s.huntState.blink           = false;
    s.huntState.tinted          = false;
    CAvatarModel* const monster = m_monster ? m_monster->GetCompanion() : nullptr;
    if (monster == nullptr) {
        return;
    }
    if (m_room.monster) {
        const CScopedPack pets("Datas\\petmotion.bin");
        monster->PlayPetMotion(GAME_OVER_IDLE_ACTION, static_cast<uint32_t>(m_room.monster->kind),
                               m_room.monster->level, 1, 1, false);
    }
    monster->ClearTint();
}

// A hunter who is out hunts no more: its seat's hunting mark goes, and its gauge's tip.
void CStateGameplay::OnHunterDown() {
    if (m_room.ownSeat < PLAY_SEATS) {
        m_session->huntFlags[m_room.ownSeat] = 0;
    }
    if (m_screen) {
        if (Ctl2D::CCtlEventSink* const tip = m_screen->Control("MonsterMyhpEft_Progress")) {
            tip->Show(false);
        }
    }
}

void CStateGameplay::RenderGameOver() {
    m_gameOverDrawn         = 0;
    const CPlayRules& rules = m_session->rules;
    if (rules.gameOverState != 2 || m_gameOverPictures.empty() || !m_gameOverSprite ||
        g_pTextureMgr == nullptr) {
        return;
    }
    const uint32_t picture =
        m_gameOverPictures[std::min<size_t>(rules.gameOverFrame, m_gameOverPictures.size() - 1)];
    if (picture == 0) {
        return;
    }
    const int32_t x = 400 - static_cast<int32_t>(g_pTextureMgr->GetImageWidth(picture)) / 2;
    const int32_t y = 300 - static_cast<int32_t>(g_pTextureMgr->GetImageHeight(picture)) / 2;
    m_gameOverSprite->DrawQuad(static_cast<float>(x), static_cast<float>(y), picture, nullptr,
                               0xFFFFFFFF);
    m_gameOverDrawn = picture;
}
