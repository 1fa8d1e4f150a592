// Lover mode after the song and before it: the couples' win or lose motions, the love test that
// brings the couples to centre stage one at a time, the photo of each couple of 0.8 or more
// under a frame (saved as a picture on the partners' own machines), and the intro in which the
// couples of four or six players pose on the intro cameras. The choices are the pure rules of
// StateGameplay_LoverRules.cpp; here they meet the dancers, cameras, dialog and recorder.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWindow.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "platform/UserDirs.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "world/EffectEmitter.h"

namespace {

constexpr uint32_t LOVE_PHOTO_PAUSE_MS = 1000;  // the frame shows, then the shutter
constexpr uint32_t LOVE_PHOTO_HOLD_MS  = 5000;  // the photo stays before the next couple
// A couple without an item at or below this score is passed over at once. Above it, but below
// PLAY_LOVER_WIN_SCORE, the couple gets its reaction but no photo.
constexpr float    LOVE_NO_REACTION    = 0.7f;
constexpr int32_t  LOVE_EFFECT         = 19;
constexpr int32_t  LOVE_SOUND_SHUTTER  = 18;
constexpr int32_t  LOVE_SOUND_BEST     = 19;
constexpr int32_t  LOVER_SOUND_END     = 25;
constexpr float    LOVER_END_FRAME_STEP   = 0.03f;
constexpr uint8_t  LOVER_MOTION_NONE   = 255;  // an end motion: drawn at random
constexpr int32_t  EVENT_END           = 7;
constexpr int32_t  EVENT_MOTION        = 13;
constexpr int32_t  EVENT_LOVE_START    = 14;
constexpr int32_t  EVENT_LOVE_COUPLE   = 15;
constexpr int32_t  EVENT_PHOTO_CAMERA  = 16;
constexpr int32_t  EVENT_PHOTO_FRAME   = 17;
// A mark well above the camera steps the intro counts (0 to 3); once it is set, further camera
// ends are ignored.
constexpr int32_t  INTRO_DONE          = 999;
constexpr int32_t  INTRO_SET_FOUR      = 5;
constexpr int32_t  INTRO_SET_SIX       = 4;
// The couples that are not being tested are moved here; their dancers stay in their seats.
constexpr Vec3     OFF_STAGE{0.0f, -500.0f, -1500.0f};
constexpr Vec3     LOVE_EFFECT_AT{0.0f, 45.0f, 10.0f};
constexpr float    LOVE_EFFECT_SCALE = 30.0f;
constexpr float    COUPLE_CENTRE_X   = 20.0f;
// 0.03 frames a millisecond is 30 frames a second.
constexpr float    LOVE_MOTION_SPEED = 0.03f;  // frames a millisecond

// A camera on one of the couples' tracks ("Couple\X.cv" of the camera pack); none when the
// installation lacks it or it does not read.
std::unique_ptr<CCamera> LoadTrackCamera(const char* name) {
    SetCurrentPack("Datas\\Camera.bin");
    std::vector<uint8_t> bytes;
    if (ReadCameraFile(name, &bytes) != CameraFileRead::Ok) {
        MRV_LOG_WARNING("the camera track %s is not in the camera pack", name);
        return nullptr;
    }
    CameraTrackData track;
    std::string     error;
    if (!ParseCameraTrack(bytes, &track, &error)) {
        MRV_LOG_ERROR("camera %s: %s", name, error.c_str());
        return nullptr;
    }
    auto camera = std::make_unique<CCamera>();
    // The track is moved into the camera, so the local one must not be used after this. The caller
    // owns the camera.
    camera->SetTrack(std::move(track), false);
    return camera;
}

bool SaveScreenPhoto() {
    if (IState::States() == nullptr) {
        return false;
    }
    const std::filesystem::path folder = UserDirPath(UserDir::Data) / "screensave";
    std::error_code             ec;
    // A folder that already exists is no error here, so later photos pass through the same check.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        MRV_LOG_ERROR("no couple photo: cannot make %s", folder.string().c_str());
        return false;
    }
    return IState::States()->Screenshot("screensave", ".bmp");
}

}  // namespace

// The gate through which this file records its events: without a recorder, or for a spectator,
// nothing is written. The time counts from the start of play.
void CStateGameplay::RecordLoverEvent(int32_t seat, int32_t kind, int32_t p1, int32_t p2,
                                      int32_t p4) {
    if (m_recorder && !m_session->rules.spectator) {
        m_recorder->RecordEvent(Now() - m_session->playStart, seat, kind, p1, p2, 0, p4);
    }
}

// The love test is watched without the play screen; the tested couple keeps its name tags.
void CStateGameplay::ShowMainLayer(bool show) {
    // The flag is kept even when there is no dialog host, because ReleaseLoverStaging reads it to
    // know whether the layer must be shown again.
    m_mainLayerHidden = !show;
    if (UI() != nullptr) {
        if (Ctl2D::CCtlStatic* const root = UI()->GetLayerRoot(UI_LAYER_SCREEN)) {
            root->Show(show);
        }
    }
}

void CStateGameplay::ShowSeatTag(uint8_t seat, bool show) {
    // Name tags go by slot, not by seat. A couple with an empty half passes PLAY_NO_SLOT as its
    // seat, and the two range tests turn that into no action.
    const uint8_t slot = seat < PLAY_SEATS ? m_session->seatSlot[seat] : PLAY_NO_SLOT;
    if (m_screen && slot < PLAY_SEATS) {
        if (Ctl2D::CCtlWindow* const tag = m_screen->NameTag(slot)) {
            tag->Show(show);
        }
    }
}

bool CStateGameplay::PartnerDone(uint8_t seat) const {
    // A partner who has left, or has no model, counts as done, so the steps that wait for both
    // partners cannot hang on an empty seat.
    CDancer* const dancer = m_session->DancerAtSeat(seat);
    return dancer == nullptr || dancer->GetModel() == nullptr ||
           PlayMotionStopped(dancer->GetModel());
}

// --- the song's end --------------------------------------------------------------------------

void CStateGameplay::StepLoverSongEnd() {
    // The steps run 1, 4, 5, 6 and back to 0, at most one for each call; 0 means that no song end
    // is running. Step 6 hands over to StepLoveTest by setting m_loveStep.
    if (m_loverEndStep == 0) {
        return;
    }
    CPlaySession& s = *m_session;
    // The end scene: the small bodies of the song stand at their full size again.
    m_endScene = true;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        CDancer* const dancer = s.DancerAtSeat(seat);
        if (dancer != nullptr && dancer->GetModel() != nullptr && m_room.players[seat]) {
            dancer->GetModel()->SetScale(1.0f, 1.0f, 1.0f);
        }
    }
    const auto& seats = m_lover.Seats();
    switch (m_loverEndStep) {
        case 1:
            m_songEnded    = true;
            m_loverEndStep = 4;
            break;
        case 4: {
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySE(LOVER_SOUND_END, 1, 1);
            }
            // All seats start as done, and PlayLoverEndMotion clears the mark only for a partner
            // whose motion it starts. Step 5 thus waits for those alone.
            m_loverEndDone.fill(true);
            for (uint8_t c = 0; c < m_lover.Couples(); ++c) {
                // The score belongs to the couple, so both partners win or lose together.
                const bool won = GetCoupleScore(c) >= PLAY_LOVER_WIN_SCORE;
                for (uint8_t side = 0; side < 2; ++side) {
                    PlayLoverEndMotion(seats[2 * c + side], won);
                }
            }
            HidePetShowForEnd();
            m_loverEndStep = 5;
            break;
        }
        case 5: {
            bool all = true;
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                if (m_loverEndDone[seat])
                    continue;
                if (!PartnerDone(seat)) {
                    all = false;
                    continue;
                }
                // The mark is set before the idle starts, so each partner turns to its idle once,
                // in its own time, and the endless wait for that idle to stop is avoided.
                m_loverEndDone[seat] = true;
                PlayLoverEndIdle(seat);
            }
            if (all) {
                m_loverEndStep = 6;
            }
            break;
        }
        case 6:
            m_loverEndStep = 0;
            // A partner room goes to its partner game: no love test, no photo.
            m_loveStep = m_room.partnerGame != 0 ? 9 : 1;
            for (const auto& slot : s.slots) {
                if (slot) {
                    slot->raisedFlag = 0;  // the idle styles: the love test stands on the floor
                    slot->flagB      = 0;
                }
            }
            break;
        default:
            break;
    }
}

// A partner's win or lose motion, its companion's with it; the companion then stands on the
// stage again with its glow.
void CStateGameplay::PlayLoverEndMotion(uint8_t seat, bool won) {
    CDancer* const dancer = m_session->DancerAtSeat(seat);
    if (dancer == nullptr) {
        return;
    }
    dancer->HideHitEffect();
    CAvatarModel* const model = dancer->GetModel();
    if (model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    CAvatarModel* const companion = dancer->GetCompanion();
    CompanionEndMotion(*dancer, seat, won ? 0 : 15, won ? 5 : 4, true, won ? 3 : 4);
    const uint8_t category = won ? PLAY_LOVER_WIN : PLAY_LOVER_LOSE;
    dancer->PlayEndMotion(g_pMotionLib->GetRandomMotion(category, dancer->gender != 0),
                          LOVER_END_FRAME_STEP);
    // The hold keeps UpdateDancers from advancing the song's dance over the end motion;
    // PlayLoverEndIdle lifts it.
    dancer->holdPose     = 1;
    m_loverEndDone[seat] = false;
    RecordLoverEvent(seat, EVENT_MOTION, category, LOVER_MOTION_NONE, 0);
    if (companion != nullptr) {
        dancer->HideEffect55();
        // The companion is added to the scene root only when it hangs elsewhere, so it is not
        // added there twice. The glow is hidden before the move and shown after it.
        if (g_pSceneMgr != nullptr && companion->GetParent() != g_pSceneMgr->GetRoot()) {
            g_pSceneMgr->GetRoot()->AddChild(companion);
        }
        dancer->ShowEffect55();
    }
}

// After the end motion: the companion's idle and the partner's own idle by its style.
void CStateGameplay::PlayLoverEndIdle(uint8_t seat) {
    CDancer* const dancer = m_session->DancerAtSeat(seat);
    if (dancer == nullptr) {
        return;
    }
    // The hold is lifted before the checks below, so a dancer without a model is released too.
    dancer->holdPose = 0;
    if (dancer->GetModel() == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    CompanionEndMotion(*dancer, seat, 0, 0, true, 1);
    if (m_room.players[seat] == nullptr) {
        return;
    }
    const uint8_t category = PlayEndIdleCategory(m_room.looks[seat]);
    dancer->PlayEndIdle(g_pMotionLib->GetRandomMotion(category, dancer->gender != 0),
                        LOVER_END_FRAME_STEP);
}

// A couple number out of range scores 0. An empty seat goes into the rule as a default partner, so
// the rule and not this method decides what one missing partner means.
float CStateGameplay::GetCoupleScore(uint8_t couple) const {
    if (couple >= m_lover.Couples()) {
        return 0.0f;
    }
    const auto partner = [this](uint8_t seat) {
        const CDancer* const d = m_session->DancerAtSeat(seat);
        return d != nullptr ? PlayLoverPartner{true, d->perfect, d->life, d->status != 0}
                            : PlayLoverPartner{};
    };
    const auto& seats = m_lover.Seats();
    return PlayLoverCoupleScore(partner(seats[2 * couple]), partner(seats[2 * couple + 1]),
                                LoverNotes());
}

uint32_t CStateGameplay::LoverNotes() const {
    // The count is clamped before the conversion to unsigned: a count of -1 would otherwise become
    // 4294967295. Without a note board the stored m_loverNotes answers.
    return m_board ? uint32_t(std::max(0, m_board->GetNote()->GetNoteCount())) : m_loverNotes;
}

// --- the love test -------------------------------------------------------------------------

void CStateGameplay::PlaceCoupleCentre(uint8_t female, uint8_t male) {
    const auto place = [this](uint8_t seat, float x) {
        if (CDancer* const d = m_session->DancerAtSeat(seat)) {
            d->basePosition  = {x, 0.0f, 0.0f};
            d->secondStand.x = x;  // the second point keeps its depth behind the stand
            d->yaw           = 0.0f;
        }
    };
    // The partners stand 40 units apart, at x = -20 and x = 20, both with a yaw of 0.
    place(female, -COUPLE_CENTRE_X);
    place(male, COUPLE_CENTRE_X);
}

void CStateGameplay::PlayLoveMotion(uint8_t seat, uint8_t category, uint32_t index) {
    CDancer* const dancer = m_session->DancerAtSeat(seat);
    if (dancer == nullptr) {
        return;
    }
    CAvatarModel* const model = dancer->GetModel();
    // The reaction plays at the motions' own pace, whatever tempo the song's dance had set.
    if (model != nullptr && model->GetHierarchy() != nullptr) {
        if (CMotionPlayer* const player = model->GetHierarchy()->GetMotionPlayer()) {
            player->m_speed = LOVE_MOTION_SPEED;
        }
    }
    if (model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetMotion(category, index, dancer->gender != 0), 0, 1, 0, 0,
                          -1, -1);
        // The event is written only when the motion has been given to a model, so the recording
        // names no motion that had nobody to play it.
        RecordLoverEvent(seat, EVENT_MOTION, category, int32_t(index), 0);
    }
    // The finished reaction stays standing for the rest of the game.
    dancer->holdPose = 1;
}

// The score, the class of the song's note count, the couple's item and whether a partner has a
// nonzero status go into PlayLoveReactionOf. Its answer sets up to four things: the item camera,
// the effect, the motion category and whether that category's first motion is fixed.
void CStateGameplay::StartLoveReaction(uint8_t couple, float score) {
    const auto&    seats  = m_lover.Seats();
    const uint8_t  female = seats[2 * couple], male = seats[2 * couple + 1];
    const CDancer* a    = m_session->DancerAtSeat(female);
    const CDancer* b    = m_session->DancerAtSeat(male);
    // The item is looked up by the couple's first seat; the range test keeps an empty half from
    // reading past the table.
    const int32_t  item = female < PLAY_SEATS ? m_room.loveItems[female] : 0;
    const bool     down = (a != nullptr && a->status != 0) || (b != nullptr && b->status != 0);
    const PlayLoveReaction r =
        PlayLoveReactionOf(score, PlayLoverNoteClass(LoverNotes()), item, down);
    // Kept for step 4 of StepLoveTest, which picks the camera track by it.
    m_itemPhoto = r.itemCamera;
    if (r.effect) {
        m_loveEffect = std::make_unique<CEffectEmitter>();
        // The new emitter has not been created yet, so this call starts the effect at once instead
        // of on the next frame.
        LoveEffectStep();
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(LOVE_SOUND_BEST, 0, 0);
        }
    }
    // Without a category the partners keep what they are doing, but the item camera and the effect
    // set above still hold.
    if (!r.category) {
        return;
    }
    const uint8_t category = *r.category;
    // No index: the category has no motions (a placement that needs none still applies).
    std::optional<uint32_t> shared;
    for (uint8_t side = 0; side < 2; ++side) {
        const uint8_t  seat   = seats[2 * couple + side];
        CDancer* const dancer = m_session->DancerAtSeat(seat);
        if (dancer == nullptr) {
            continue;
        }
        // A fixed first motion needs no draw, and the partners stay where PlaceCoupleCentre put
        // them.
        if (r.firstIndex) {
            PlayLoveMotion(seat, category, 0);
            continue;
        }
        // Partner A draws; partner B dances the same motion.
        if (side == 0 || m_lastMotionCouple != couple) {
            // The second half of the test matters when partner A's seat is empty: A was skipped,
            // the last couple noted is still another one, and so partner B draws for itself. The
            // count is that of the gender of whoever draws.
            const uint32_t count = g_pMotionLib != nullptr
                                       ? g_pMotionLib->GetMotionCount(category, dancer->gender != 0)
                                       : 0;
            const uint32_t draw  = m_random ? m_random() : GetMtRandom().Next();
            shared               = PlayLoveMotionIndex(draw, count);
            m_lastMotionCouple   = couple;
        }
        // A category without motions passes UINT32_MAX as its index, which lets the rule still
        // give a place and a facing.
        const PlayLovePlace place = PlayLovePlacement(category, shared.value_or(UINT32_MAX),
                                                      dancer->gender != 0, dancer->basePosition);
        dancer->basePosition      = place.position;
        if (place.facing) {
            dancer->yaw = *place.facing;
        }
        if (shared) {
            PlayLoveMotion(seat, category, *shared);
        } else {
            dancer->holdPose = 1;  // nothing to dance: it stands
        }
    }
}

void CStateGameplay::LoveEffectStep() {
    // An emitter that has finished is reset and created again, so the effect repeats for as long
    // as StepLoveTest keeps calling here, in steps 3 to 8.
    if (m_loveEffect && (!m_loveEffect->IsCreated() || m_loveEffect->IsFinished())) {
        const Vec3 rotation{};
        const Vec3 scale{LOVE_EFFECT_SCALE, LOVE_EFFECT_SCALE, LOVE_EFFECT_SCALE};
        m_loveEffect->Reset();
        m_loveEffect->CreateAt(LOVE_EFFECT, &LOVE_EFFECT_AT, &rotation, &scale, 2, 0, 0, nullptr,
                               nullptr);
    }
}

// The number may run past the last couple; step 2 notices that and goes on to the closing step.
void CStateGameplay::NextLoveCouple() {
    ++m_loveCouple;
    m_loveStep = 2;
}

// Step 1 prepares the stage, 2 brings on a couple, 3 waits for its reaction, 4 starts the photo
// camera, 6 to 8 time the photo, and 9 opens the results. Step 5 has no case of its own: it waits
// until OnPhotoCameraEnd moves it on. At 0 nothing happens.
void CStateGameplay::StepLoveTest() {
    if (m_loveStep >= 3 && m_loveStep <= 8) {
        LoveEffectStep();
    }
    CPlaySession&  s     = *m_session;
    const auto&    seats = m_lover.Seats();
    const uint32_t now   = Now();
    switch (m_loveStep) {
        case 1:
            ShowMainLayer(false);
            m_loverInput = false;
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->UseDefaultCamera();
            }
            for (CHeartDisplay& display : m_heartDisplays) {
                if (display.big) {
                    display.big->SetVisible(false);
                }
            }
            // The camera is built once and kept; step 2 rewinds it for each couple.
            if (!m_stageCamera) {
                m_stageCamera = std::make_unique<CCamera>();
                m_stageCamera->InitLookAt({-2.0f, 67.0f, -161.0f}, {-2.0f, 38.0f, 21.0f});
            }
            RecordLoverEvent(-1, EVENT_LOVE_START);
            m_loveCouple = 0;
            m_loveStep   = 2;
            break;
        case 2: {
            if (g_pCameraMgr != nullptr && m_stageCamera) {
                m_stageCamera->Rewind();
                g_pCameraMgr->ChangeCamera(m_stageCamera.get());
            }
            // The last couple's frame and effect go before the next couple's reaction can start a
            // new effect.
            m_photoFrame.reset();
            m_loveEffect.reset();
            // The event is written before the range test, so the recording also gets a closing one
            // whose number equals the count of couples.
            RecordLoverEvent(m_loveCouple, EVENT_LOVE_COUPLE);
            if (m_loveCouple >= m_lover.Couples()) {
                m_loveStep = 9;
                break;
            }
            // The step is set before the loop, because NextLoveCouple inside the loop may set it
            // back to 2 and that must stand.
            m_loveStep  = 3;
            m_loveScore = 0.0f;  // a couple a partner has left is not photographed
            m_itemPhoto = false;
            for (uint8_t c = 0; c < m_lover.Couples(); ++c) {
                if (c != m_loveCouple) {
                    // Only the tested couple stands on the stage.
                    for (uint8_t side = 0; side < 2; ++side) {
                        if (CDancer* const d = s.DancerAtSeat(seats[2 * c + side])) {
                            d->basePosition = OFF_STAGE;
                            ShowSeatTag(seats[2 * c + side], false);
                        }
                    }
                    continue;
                }
                // The tags are shown again here because the turns of earlier couples hid them.
                ShowSeatTag(seats[2 * c], true);
                ShowSeatTag(seats[2 * c + 1], true);
                // With half the couple missing the score stays 0, so step 3 passes on to the next
                // couple without a photo.
                if (seats[2 * c] == PLAY_NO_SLOT || seats[2 * c + 1] == PLAY_NO_SLOT) {
                    continue;
                }
                // The partners are placed before the reaction, since the placement rule starts
                // from each dancer's current position.
                PlaceCoupleCentre(seats[2 * c], seats[2 * c + 1]);
                m_loveScore = GetCoupleScore(c);
                StartLoveReaction(c, m_loveScore);
                const int32_t item = m_room.loveItems[seats[2 * c]];
                // Without an item, a score of 0.6 ends the turn here, while 0.75 goes on to step
                // 3. The break leaves the loop, not just this pass: m_loveCouple has already grown
                // by one, so going on would match the next couple in the same frame and start its
                // reaction early.
                if (item == 0 && m_loveScore <= LOVE_NO_REACTION) {
                    NextLoveCouple();
                    break;
                }
            }
            break;
        }
        case 3: {
            const uint8_t c = m_loveCouple;
            if (!PartnerDone(seats[2 * c]) || !PartnerDone(seats[2 * c + 1])) {
                break;
            }
            // The bar for a photo is the one that decided between the win and lose motions at the
            // song's end.
            if (m_loveScore < PLAY_LOVER_WIN_SCORE) {
                NextLoveCouple();
            } else {
                m_loveStep = 4;
            }
            break;
        }
        case 4: {
            // Each track is loaded when it is first needed and kept for later couples. One that
            // failed to load is tried again the next time.
            if (m_itemPhoto && !m_itemPhotoCamera) {
                m_itemPhotoCamera = LoadTrackCamera("Couple\\lovertest.cv");
            } else if (!m_itemPhoto && !m_photoCamera) {
                m_photoCamera = LoadTrackCamera("Couple\\TakePhoto.cv");
            }
            m_loveCamera = m_itemPhoto ? m_itemPhotoCamera.get() : m_photoCamera.get();
            RecordLoverEvent(-1, EVENT_PHOTO_CAMERA);
            // The step must be 5 before either way on from here, because OnPhotoCameraEnd does
            // nothing in any other step.
            m_loveStep = 5;
            if (m_loveCamera == nullptr || g_pCameraMgr == nullptr) {
                OnPhotoCameraEnd();  // no track to sweep: the photo is taken where it stands
                break;
            }
            m_loveCamera->Rewind();
            // The listener is added for each photo and taken off again in step 6; left on, a
            // camera used for two couples would hold it twice.
            m_loveCamera->m_endListeners.Add(NewDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
            g_pCameraMgr->ChangeCamera(m_loveCamera);
            break;
        }
        case 6:
            if (m_loveCamera != nullptr) {
                m_loveCamera->m_endListeners.Remove(
                    NewDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
            }
            // The pause of step 7 counts from here, after the camera has stopped and the frame has
            // been opened.
            m_loveStepTime = now;
            RecordLoverEvent(-1, EVENT_PHOTO_FRAME, 0, 0, m_photoStyle);
            m_loveStep = 7;
            break;
        case 7: {
            if (now - m_loveStepTime < LOVE_PHOTO_PAUSE_MS) {
                break;
            }
            const uint8_t  female = seats[2 * m_loveCouple], male = seats[2 * m_loveCouple + 1];
            const CDancer* a = s.DancerAtSeat(female);
            const CDancer* b = s.DancerAtSeat(male);
            // The photo is dropped only when both partners have left; one who stays is still
            // photographed.
            if (a == nullptr && b == nullptr) {
                NextLoveCouple();
                break;
            }
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySE(LOVE_SOUND_SHUTTER, 0, 0);
            }
            // Only the couple's own players keep the picture; a spectator has no local dancer.
            const CDancer* const local = s.rules.dancer;
            if (local != nullptr && (local == a || local == b)) {
                // A saver that has been set takes the place of the screenshot. A failed save is
                // only logged, and the test goes on.
                const bool saved = m_photoSaver ? m_photoSaver() : SaveScreenPhoto();
                if (!saved) {
                    MRV_LOG_WARNING("the couple photo could not be saved");
                }
            }
            // The same stamp now times how long the photo stays up.
            m_loveStepTime = now;
            m_loveStep     = 8;
            break;
        }
        case 8:
            if (now - m_loveStepTime >= LOVE_PHOTO_HOLD_MS) {
                NextLoveCouple();
            }
            break;
        case 9:
            // The step returns to 0 first, so this closing work runs once.
            m_loveStep = 0;
            m_photoFrame.reset();
            m_loveEffect.reset();
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->UseDefaultCamera();
            }
            // The pointer only borrows one of the two photo cameras, so clearing it destroys
            // nothing.
            m_loveCamera = nullptr;
            OpenResultDialog();
            if (m_screen) {
                playscreen::Show(m_screen->Control("win2"), false);
            }
            ShowMainLayer(true);
            RecordLoverEvent(-1, EVENT_END);
            break;
        default:
            break;
    }
}

// Called by the photo camera's end, or directly by step 4 when there is no camera to wait for. The
// step test lets it act once for each photo, so a repeated end opens no second frame.
void CStateGameplay::OnPhotoCameraEnd() {
    if (m_loveStep != 5) {
        return;
    }
    m_loveStep = 6;
    // A style of -1 means none has been chosen. The first photo draws one, and later couples get
    // the same frame.
    if (m_photoStyle == -1) {
        const uint32_t draw = m_random ? m_random() : GetMtRandom().Next();
        // The shift keeps the upper 15 bits of the draw, and the remainder brings them into 0 to
        // STYLES - 1.
        m_photoStyle        = int32_t((draw >> 17) % CPhotoFrameDlg::STYLES);
    }
    // A frame still held goes before the new one opens.
    m_photoFrame.reset();
    m_photoFrame = std::make_unique<CPhotoFrameDlg>(m_photoStyle);
}

// --- the intro -----------------------------------------------------------------------------

void CStateGameplay::PoseCouple(uint8_t couple) {
    if (couple >= m_lover.Couples()) {
        return;
    }
    const auto&    seats = m_lover.Seats();
    const uint32_t draw  = m_random ? m_random() : GetMtRandom().Next();
    // One draw serves both partners, so their poses match. The index is 0 to 2: a draw of 655360
    // shifts down to 5, and 5 % 3 gives 2.
    const uint32_t index = (draw >> 17) % 3;
    // One event stands for the couple, written under its first seat.
    RecordLoverEvent(seats[2 * couple], EVENT_MOTION, PLAY_LOVER_POSE, int32_t(index), 0);
    for (uint8_t side = 0; side < 2; ++side) {
        CDancer* const      dancer = m_session->DancerAtSeat(seats[2 * couple + side]);
        CAvatarModel* const model  = dancer != nullptr ? dancer->GetModel() : nullptr;
        if (model != nullptr && g_pMotionLib != nullptr) {
            model->PlayMotion(g_pMotionLib->GetMotion(PLAY_LOVER_POSE, index, dancer->gender != 0),
                              0, 1, 0, 0, -1, -1);
        }
    }
}

void CStateGameplay::StartLoverIntro() {
    m_introStarted        = true;
    const uint8_t couples = m_lover.Couples();
    if (couples < 2) {
        return;  // two players have no intro: keys count at once
    }
    m_loverInput      = false;
    m_introCameraStep = 0;
    // The last couple poses first. OnIntroCameraEnd then poses the others in falling order, so
    // couple 0 comes last.
    PoseCouple(couples == 2 ? 1 : 2);
    if (g_pCameraMgr != nullptr) {
        // The old camera lists go before the intro's set is loaded, and the listener is added
        // before the list starts, so the first camera's end is not missed.
        g_pCameraMgr->ClearCameraLists();
        g_pCameraMgr->LoadCameraSet(couples == 2 ? INTRO_SET_FOUR : INTRO_SET_SIX);
        g_pCameraMgr->m_cameraListeners.Add(NewDelegate(this, &CStateGameplay::OnIntroCameraEnd));
        // Tells ReleaseLoverStaging that there is a listener to take off.
        m_introBound = true;
        g_pCameraMgr->StartMainList();
        // A set the installation lacks never ends a camera: the keys count at once. Without a
        // camera manager (headless) the camera ends come from the caller.
        if (g_pCameraMgr->GetListCount(CameraList::A) == 0) {
            m_loverInput      = true;
            m_introCameraStep = INTRO_DONE;
        }
    }
}

// With two couples, the first camera end poses couple 0 and the second lets the keys count. With
// three, the ends pose couple 1, then couple 0, and the third lets the keys count.
void CStateGameplay::OnIntroCameraEnd(int32_t /*index*/) {
    if (m_introCameraStep == INTRO_DONE) {
        return;
    }
    const uint8_t  couples = m_lover.Couples();
    const uint32_t step    = m_introCameraStep;
    // The step stops at 3, and the next camera end turns it into INTRO_DONE.
    if (step >= 3) {
        m_introCameraStep = INTRO_DONE;
        return;
    }
    if (couples == 2) {
        if (step == 0) {
            PoseCouple(0);
        } else if (step == 1) {
            m_loverInput = true;
        }
    } else if (couples == 3) {
        if (step == 0) {
            PoseCouple(1);
        } else if (step == 1) {
            PoseCouple(0);
        } else if (step == 2) {
            m_loverInput = true;
        }
    } else if (step == 0) {
        PoseCouple(1);
    }
    ++m_introCameraStep;
}

// Undoes what the intro and the love test have left in place, at whatever step they stopped. The
// listeners call into this object, so they must come off before it goes away.
void CStateGameplay::ReleaseLoverStaging() {
    if (m_introBound && g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_cameraListeners.Remove(
            NewDelegate(this, &CStateGameplay::OnIntroCameraEnd));
    }
    m_introBound = false;
    if (m_loveCamera != nullptr) {
        m_loveCamera->m_endListeners.Remove(NewDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
    }
    // The manager is taken off the two cameras that belong to this state. This has to come before
    // m_loveCamera is cleared, or the comparison would no longer recognise the photo camera.
    if (g_pCameraMgr != nullptr && g_pCameraMgr->GetCurrentCamera() != nullptr &&
        (g_pCameraMgr->GetCurrentCamera() == m_loveCamera ||
         g_pCameraMgr->GetCurrentCamera() == m_stageCamera.get())) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_loveCamera = nullptr;
    m_photoFrame.reset();
    m_loveEffect.reset();
    // Play left in the middle of the love test: the next screen shows.
    if (m_mainLayerHidden) {
        ShowMainLayer(true);
    }
}
