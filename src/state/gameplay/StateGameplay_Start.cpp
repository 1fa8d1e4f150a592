// The server's start of the dance in the ordinary kinds, on the stage and the screen: the play
// panels come up empty, the mode's first logo runs over the wait, and the dancers open the song
// with their pets and babies (the hunters with a hunting pose). Then what the music's start and
// the bonus marks leave on the stage and in the room.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"

namespace {

constexpr uint8_t kPetOpening       = 9;   // the owner's motion with a levelled pet
constexpr uint8_t kPetOpeningMotion = 19;  // the pet's own
constexpr int32_t kBabyOpening      = 5;
constexpr int32_t kHunterPose       = 85;
constexpr int32_t kFullLife         = 1000;
constexpr int32_t kSoundPetShow     = 142;
constexpr int32_t kFullCookie       = 100;
constexpr Vec3    kHuntCameraEye{0, 50, -100};
constexpr Vec3    kHuntCameraTarget{0, 20, 0};
constexpr int32_t kMarkFEventMode = 3;  // the settings' event value that runs mark F's event

}  // namespace

using playscreen::Gauge;
using playscreen::Restart;
using playscreen::Show;

void CPlayScreen::ShowDanceStart() {
    const PlayScreenSetup& s = m_setup;
    Show(Find("win2"), true);
    if (OwnGauge()) {
        Gauge(Find("myhp_progress"), kFullLife);
        Gauge(Find("HpEft_Progress"), kFullLife);
    }
    if (s.subKind == 2) {
        Gauge(Find("MonsterMyhp_progress"), kFullLife);
        Gauge(Find("MonsterMyhpEft_Progress"), kFullLife);
    }
    if (PlayRoundKind(s.gameKind)) {
        Show(Find("normalgame"), false);
    } else if (!PlayKindWithoutDancers(s.gameKind)) {
        Show(Find("PKgame"), false);
    }
    for (int seat = 0; seat < 6; ++seat) {
        for (const char* label : {"nick", "score"}) {
            if (auto* const text =
                    dynamic_cast<Ctl2D::CCtlLabel*>(Find(label + std::to_string(seat)))) {
                text->SetText("");
            }
        }
        Show(Find("hp" + std::to_string(seat) + "_progress"), false);
    }
}

void CPlayScreen::ShowCookies(uint8_t bar, uint8_t cookies, bool made) {
    auto* const progress = dynamic_cast<Ctl2D::CCtlProgressBar*>(Find("PetCooky_Pro"));
    const auto  fill     = [progress](int32_t pos) {
        if (progress != nullptr) {
            progress->SetPos(std::clamp(pos, progress->GetMin(), progress->GetMax()));
        }
    };
    fill(bar);
    const std::pair<const char*, int32_t> digits[] = {{"PetCookyNum1", cookies / 10 % 10},
                                                      {"PetCookyNum2", cookies % 10}};
    for (const auto& [name, digit] : digits) {
        if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Find(name))) {
            number->SetSignedNumber(digit);
        }
    }
    if (made) {
        fill(kFullCookie);
        Restart(FindFx("Cooky_EF"));
        fill(0);
    }
}

void CPlayScreen::ShowSeatPanel(size_t slot, bool shown, bool own) {
    if (slot >= PLAY_SEATS) {
        return;
    }
    Show(m_nameTags[slot], shown);
    if (own) {
        Show(m_ownMarkers[slot], shown);
    }
}

void CStateGameplay::LinkDanceStart() {
    m_intro->huntEntrance = [this](uint32_t end) { HuntEntrance(end); };
    PlayHooks& hooks      = m_session->hooks;
    hooks.danceStart      = [this] { OnDanceStart(); };
    hooks.musicStarted    = [this] { OnMusicStarted(); };
    hooks.bonusReported   = [this](uint16_t id) { OnBonusReported(id); };
    hooks.slotLeft        = [this](uint8_t left, uint8_t last, bool round) {
        OnSlotLeft(left, last, round);
    };
    hooks.cookies         = [this](uint8_t bar, uint8_t cookies, bool made) {
        if (m_screen) {
            m_screen->ShowCookies(bar, cookies, made);
        }
    };
}

void CPlayScreen::HoldFirstCamera() {
    cameraChoice = 0;
    PlayCall(m_links.fixCamera, true, 1);
}

void CPlayScreen::HoldFixedCamera(int32_t index) {
    cameraChoice = index;
    PlayCall(m_links.fixCamera, true, index);
}

void CStateGameplay::OnDanceStart() {
    if (m_screen) {
        m_screen->ShowDanceStart();
    }
    if (m_room.bytes.subKind == 2 && g_pCameraMgr != nullptr) {
        if (!m_huntCamera) {
            m_huntCamera = std::make_unique<CCamera>();
            m_huntCamera->InitLookAt(kHuntCameraEye, kHuntCameraTarget);
        }
        g_pCameraMgr->ChangeCamera(m_huntCamera.get());
    }
    if (m_screen && g_pGameConfig != nullptr && g_pGameConfig->GetViewFixed() == 1) {
        m_screen->HoldFirstCamera();
    }
    m_intro->StartFirstLogo();
    PlayStartMotions();
}

void CStateGameplay::PlayStartMotions() {
    CPlaySession& s    = *m_session;
    const bool    hunt = m_room.bytes.subKind == 2;
    for (uint32_t slot = 0; slot < s.rules.playerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        const bool          male  = dancer->gender != 0;
        CAvatarModel* const model = dancer->GetModel();
        if (hunt) {
            if (model != nullptr && g_pMotionLib != nullptr) {
                model->PlayMotion(g_pMotionLib->GetRandomMotion(kHunterPose, male), 0, 1, 0, 0, -1,
                                  -1);
            }
            continue;
        }
        const uint8_t            seat   = s.SeatOfDancer(dancer);
        const CPlayerInfo* const player = seat < PLAY_SEATS ? m_room.players[seat].get() : nullptr;
        CAvatarModel* const      buddy  = dancer->GetCompanion();
        const CAvatarInfo* const pet    = player != nullptr ? player->GetCarriedPet() : nullptr;
        if (pet != nullptr && pet->stage != 0 && g_pMotionLib != nullptr) {
            const auto kind = static_cast<uint32_t>(pet->kind);
            SetCurrentPack("Datas\\KXMotion.bin");
            const std::string name =
                g_pMotionLib->GetPetPlayMotionName(kPetOpening, kind, pet->stage, male);
            if (CMotionResource* const motion = CMotionLib::LoadNamedMotion(name);
                motion != nullptr && model != nullptr) {
                model->PlayMotion(motion, 0, 1, 0, 0, -1, -1);
            }
            if (buddy != nullptr) {
                SetCurrentPack("Datas\\petmotion.bin");
                buddy->PlayPetMotion(kPetOpeningMotion, kind, pet->stage, 0, 1,
                                     dancer->gender == 1);
            }
            ResetCurrentPack();
        }
        const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
        if (baby != nullptr && buddy != nullptr && g_pMotionLib != nullptr) {
            SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
            buddy->PlayMotion(g_pMotionLib->GetRandomBabyMotion(kBabyOpening, baby->kind), 1, 1, 0,
                              0, -1, -1);
            ResetCurrentPack();
        }
        dancer->openingFlag = 1;
    }
}

// A pet room's companions dance the song; elsewhere they go off as the music starts, and the
// local player's own pet or baby shows in its corner of the screen.
void CStateGameplay::OnMusicStarted() {
    if (m_room.bytes.gameKind == 6) {
        return;
    }
    CPlaySession&            s = *m_session;
    const CPlayerInfo* const own =
        m_room.ownSeat < PLAY_SEATS ? m_room.players[m_room.ownSeat].get() : nullptr;
    if (!s.rules.spectator && own != nullptr &&
        (own->GetCarriedPet() != nullptr || own->GetBaby() != nullptr)) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(kSoundPetShow, 0, 0);
        }
        if (m_screen) {
            Show(m_screen->Control("PetShow"), true);
        }
    }
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        if (dancer == nullptr || dancer->GetCompanion() == nullptr) {
            continue;
        }
        dancer->HideEffect55();
        if (root != nullptr) {
            root->RemoveChild(dancer->GetCompanion());
        }
        dancer->ShowEffect55();
    }
}

void CStateGameplay::OnBonusReported(uint16_t id) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (id == MSG_PLAY_BONUS_C) {
        room.m_markC = 1;
    } else if (id == MSG_PLAY_BONUS_D) {
        room.m_markD = 1;
    } else if (id == MSG_PLAY_BONUS_F) {
        const PlayRoomBytes& b     = m_room.bytes;
        const bool           plain = b.keyMode == 0 && (b.gameKind == 0 || b.gameKind == 11) &&
                           b.showTime == 0 && b.subKind == 0 && m_room.familyBattle == 0;
        const bool event = g_pGameConfig != nullptr &&
                           g_pGameConfig->m_flowerEventValue == kMarkFEventMode &&
                           (plain || b.gameKind == 2) && room.m_dropChosen == 1;
        // Mark F is the drop item the player chose in the room: the bouquet, or a treasure bag.
        if (event && room.m_dropKind == 1) {
            room.m_eventFlags[0] = 1;
        } else if (event && (room.m_dropKind == 2 || room.m_dropKind == 3)) {
            room.m_eventFlags[1] = 1;
        }
    }
}

void CStateGameplay::HuntEntrance(uint32_t end) {
    CPlaySession&     s         = *m_session;
    CSceneNode* const root      = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    const auto        monsterIn = [this, root] {
        if (m_monster == nullptr) {
            return;
        }
        m_monster->HideEffect146();
        if (root != nullptr && m_monster->GetCompanion() != nullptr) {
            root->AddChild(m_monster->GetCompanion());
        }
        m_monster->ShowEffect146();
    };
    if (s.rules.playerCount <= 1) {
        if (end == 1) {
            monsterIn();
        }
        return;
    }
    for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        const bool odd = slot % 2 == 1;
        if (end == 1) {
            StageHunter(slot, odd, odd);
        } else if (end == 2 && !odd) {
            StageHunter(slot, true, false);
        }
    }
    if (end == 2) {
        monsterIn();
    }
}

// A hunter on or off the stage: its name tag, its figure and companion, its hit mark.
void CStateGameplay::StageHunter(uint8_t slot, bool on, bool pose) {
    CDancer* const dancer = m_session->slots[slot].get();
    if (dancer == nullptr) {
        return;
    }
    if (m_screen) {
        m_screen->ShowSeatPanel(slot, on, slot == m_session->seatSlot[PLAY_SEATS]);
    }
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (CAvatarModel* const model : {dancer->GetModel(), dancer->GetCompanion()}) {
        if (root != nullptr && model != nullptr) {
            if (on) {
                root->AddChild(model);
            } else {
                root->RemoveChild(model);
            }
        }
    }
    if (!on) {
        dancer->HideHitEffect();
        return;
    }
    dancer->ShowHitEffect();
    if (CAvatarModel* const model = dancer->GetModel(); pose && model != nullptr && g_pMotionLib) {
        model->PlayMotion(g_pMotionLib->GetRandomMotion(kHunterPose, dancer->gender != 0), 0, 1, 0,
                          0, -1, -1);
    }
}

void CStateGameplay::OnSlotLeft(uint8_t left, uint8_t last, bool round) {
    if (!m_screen || left >= PLAY_SEATS) {
        return;
    }
    if (round) {
        m_screen->ShowSeatPanel(left, false, false);
        return;
    }
    if (last < PLAY_SEATS && last != left) {
        const uint8_t seat = m_session->SeatOfDancer(m_session->slots[left].get());
        if (seat < PLAY_SEATS) {
            m_screen->ShowNameTag(left, m_room.names[seat], PlayTeamColour(m_room.teams[seat]),
                                  seat == m_room.ownSeat);
        }
    }
    m_screen->ShowSeatPanel(last < PLAY_SEATS ? last : left, false, true);
}
