/*
 * Connects one note engine to the screen, the picture packs and the keyboard. Each frame, Update
 * advances the engine first and then turns the translated key events into lane presses and
 * releases, which the key mode sends to different judge methods. Key times are converted to the
 * engine's play clock on the way. Render sets up a flat screen projection and lets the engine draw
 * itself. Once Unload has deleted the engine, the calls that check for it do nothing, but the key
 * handlers for lanes need it alive.
 */
#include "NoteBoard.h"

#include "NoteSoundOutput.h"
#include "platform/InputKeys.h"
#include "system/KeyBindings.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

void SetScreenOrthoProjection(float width, float height) {
    if (g_pRenderSys == nullptr) {
        return;
    }
    g_pRenderSys->SetViewTransform(MatrixIdentity());
    // Giving the height as the bottom edge and 0 as the top is what makes y grow downward.
    const Matrix ortho = MatrixOrthoOffCenterLH(0, width, height, 0, 0, 1024);
    g_pRenderSys->SetProjectionTransform(&ortho);
    g_pRenderSys->SetLighting(false);
    g_pRenderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    g_pRenderSys->SetAlphaTest(CompareFunc::Always, 0);
}

// Puts back lighting and blending only. The view, the projection and the alpha test stay as the 2D
// pass set them, so a 3D pass that follows needs its own matrices.
void RestoreSpriteRenderState() {
    if (g_pRenderSys != nullptr) {
        g_pRenderSys->SetLighting(true);
        g_pRenderSys->SetBlend(BlendFactor::One, BlendFactor::Zero);
    }
}

CNoteBoard::CNoteBoard(const SNoteRoomInputs& room, std::unique_ptr<IJudgeScript> judge)
    : m_note(std::make_unique<CNewNote>()), m_keyMode(room.keyMode), m_bindings(g_pKeyBindings) {
    m_note->SetRoomInputs(room);
    m_note->SetJudgeScript(std::move(judge));
    // The engine keeps working with this board's own sprite, so the sprite has to outlive it.
    m_note->SetFieldSprite(&m_sprite);
}

void CNoteBoard::LoadPictures(SNoteSkinInputs skin, uint32_t random) {
    if (!m_note) {
        return;
    }
    // The skin is stored after DrawNoteSkin has run, so GetSkin returns the same values that the
    // list names below are built from.
    DrawNoteSkin(skin, random);
    m_skin = skin;
    // The load calls give no pack of their own, so each SetCurrentPack must stand before the loads
    // that depend on it. Moving a load across one would look for its pictures in the wrong pack.
    SetCurrentPack("Datas\\NoteImage.bin");
    m_note->LoadBoardTextures();
    if (const std::string list = NoteImageListName(skin); !list.empty()) {
        m_note->LoadNoteImages(list);
    }
    if (skin.subKind == 2 && g_pTextureMgr != nullptr) {
        SetCurrentPack("Datas\\UI\\GamePlay\\PlayNuvo.bin");
        m_note->SetBoardTexture(BOARD_MEDICINE, g_pTextureMgr->Load("Medicine.png"));
    }
    SetCurrentPack("Datas\\Effect.bin");
    if (const std::string list = EffectListName(skin); !list.empty()) {
        m_note->LoadHitEffects(list);
    }
}

void CNoteBoard::SetScreenSize(int32_t width, int32_t height) {
    m_screenWidth  = static_cast<float>(width);
    m_screenHeight = static_cast<float>(height);
    if (m_note) {
        m_note->SetScreenHeight(height);
        m_note->GetEffectLayer().SetScreenSize(m_screenWidth, m_screenHeight);
    }
}

void CNoteBoard::Render(int32_t drawEffects) {
    if (!m_note) {
        return;
    }
    SetScreenOrthoProjection(m_screenWidth, m_screenHeight);
    m_note->Draw(drawEffects);
}

// Members are destroyed in reverse order, which would remove m_sprite before m_note. Unloading
// here deletes the engine while its sprite still exists.
CNoteBoard::~CNoteBoard() {
    Unload();
}

// The chart and effect pictures are released while the engine is still there to do it. A second
// call finds no engine and does nothing, so the destructor may follow an explicit Unload.
void CNoteBoard::Unload() {
    if (m_note) {
        m_note->ReleaseChart();
        m_note->GetEffectLayer().ReleasePictures();
        m_note.reset();
    }
}

// Lanes 0 and 1 each have two keys. On a lean board the Shift keys never get this far, because
// ProcessKeyEvents takes them first.
int32_t CNoteBoard::LaneOfKey(uint32_t keyCode) {
    switch (keyCode) {
        case KC_S:
        case KC_LSHIFT:
            return 0;
        case KC_D:
        case KC_RSHIFT:
            return 1;
        case KC_F:
            return 2;
        case KC_SPACE:
            return 3;
        case KC_J:
            return 4;
        case KC_K:
            return 5;
        case KC_L:
            return 6;
        default:
            return -1;
    }
}

// The engine moves on before the keys are read, so presses are judged against this frame's
// position. Phase 5 only silences the sounds and leaves the key events unread; the remaining
// phases still take keys unless paused.
void CNoteBoard::Update(int32_t keyFlag) {
    if (!m_note) {
        return;
    }
    if (m_note->GetPlayPhase() == 2) {
        m_note->UpdatePlay();
    } else if (m_note->GetPlayPhase() == 5) {
        m_note->StopPlaySounds();
        return;
    }
    if (!m_note->IsPaused()) {
        ProcessKeyEvents(keyFlag);
    }
}

// With keyFlag 0 nothing is judged, yet the held flags of the lanes still follow the keys.
void CNoteBoard::ProcessKeyEvents(int32_t keyFlag) {
    if (m_bindings == nullptr) {
        return;
    }
    for (const InputEvent& event : m_bindings->GetTranslated()) {
        if (m_note->IsLeanBoard() && (event.word1 == KC_LSHIFT || event.word1 == KC_RSHIFT)) {
            if (event.kind == INPUT_KEY_DOWN && keyFlag != 0) {
                OnLeanKey(event.word1);
            }
            continue;
        }
        const int32_t lane = LaneOfKey(event.word1);
        if (lane < 0 || (m_note->GetLaneSetFlag() & 1u) != 0) {
            continue;
        }
        // Uses the time the key moved instead of the time of this frame, so a slow frame does not
        // make a press look late.
        const uint32_t stamp = m_note->PlayClockStamp(event.word3);
        if (event.kind == INPUT_KEY_DOWN) {
            if (keyFlag != 0) {
                OnKeyDown(lane, stamp);
            }
            m_note->SetLaneHeldFlag(lane, 1);
        } else if (event.kind == INPUT_KEY_UP) {
            if (keyFlag != 0) {
                OnKeyUp(lane, stamp);
            }
            m_note->SetLaneHeldFlag(lane, 0);
        }
    }
    // The events stay in the bindings until cleared; without this the next frame would judge them
    // again.
    m_bindings->ClearTranslated();
}

// In keyMode 4 the key is marked down before judging. Pressing lane 0 alone judges pad 0; pressing
// lane 1 while 0 is still down judges pad 2 instead of pad 1. Lanes above 1 are only recorded. The
// other modes judge first, so the judge still sees the lane as it was before the press.
void CNoteBoard::OnKeyDown(int32_t lane, CNewNote::KeyStamp stamp) {
    if (m_keyMode == 4) {
        m_note->SetKeyDown(lane, 1);
        if (lane == 0 || lane == 1) {
            const int32_t other = 1 - lane;
            if (m_note->IsKeyDown(other) == 0) {
                m_note->JudgeDrumPress(lane, 1, stamp);
            }
            if (m_note->IsKeyDown(other) != 0) {
                m_note->JudgeDrumPress(2, 1, stamp);  // both pads
            }
        }
    } else if (m_keyMode == 3) {
        m_note->JudgeMoveUpPress(lane, 1, stamp);
        m_note->SetKeyDown(lane, 1);
    } else {
        m_note->JudgePress(lane, 1, stamp);
        m_note->SetKeyDown(lane, 1);
    }
}

void CNoteBoard::OnLeanKey(uint32_t keyCode) {
    if (m_note) {
        m_note->RequestLean(keyCode == KC_LSHIFT ? CNewNote::LEAN_KEY_LEFT : CNewNote::LEAN_KEY_RIGHT);
    }
}

void CNoteBoard::OnKeyUp(int32_t lane, CNewNote::KeyStamp stamp) {
    // A release is judged only if the press was recorded, and the mark is cleared afterwards so
    // that JudgeRelease still finds the key down.
    if (m_note->IsKeyDown(lane) == 1) {
        m_note->JudgeRelease(lane, stamp);
    }
    m_note->SetKeyDown(lane, 0);
}

void CNoteBoard::SelectLaneSet0() {
    if (m_note) {
        m_note->ApplyLaneSet0();
    }
}

void CNoteBoard::SelectLaneSet1() {
    if (m_note) {
        m_note->ApplyLaneSet1();
    }
}

void CNoteBoard::SelectLaneSet2() {
    if (m_note) {
        m_note->ApplyLaneSet2();
    }
}

void CNoteBoard::StartNoteBlink() {
    if (m_note) {
        m_note->SetNoteBlink(true);
    }
}

void CNoteBoard::StopNoteBlink() {
    if (m_note) {
        m_note->SetNoteBlink(false);
    }
}

void CNoteBoard::StartItemEffect(int32_t kind) {
    if (m_note) {
        m_note->StartItemEffect(kind);
    }
}

void CNoteBoard::StopItemEffect(int32_t kind) {
    if (m_note) {
        m_note->StopItemEffect(kind);
    }
}
