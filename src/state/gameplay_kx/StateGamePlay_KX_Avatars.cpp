// The dancers of the beat-battle stage: one per occupied play seat, dressed, with its companion,
// trail, head picture and team ring, placed by the room's team layout and formation. The places
// are worked out first by KXPlaceDancers, from the room alone, so the tests pin them without
// models.

#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/BillboardSet.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr std::array<const char*, 7> kKxTrailPictures = {
    "locus\\locus.png",   "locus\\locus1.png",  "locus\\locus2.png", "locus\\locus3.png",
    "locus\\locus_h.png", "locus\\locus_b.png", "locus\\locus_z.png"};

struct KXTrailRow {
    int32_t code;
    KXTrail trail;
};
constexpr KXTrailRow kKxTrails[] = {{0x7FFFFFFF, {0, 0}}, {100922, {1, 0}}, {100924, {2, 0}},
                                    {100926, {3, 0}},     {100954, {4, 1}}, {100955, {5, 2}},
                                    {100953, {6, 3}}};

constexpr int32_t kKxTeamRings[4] = {0, 5, 6, 7};

}  // namespace

uint32_t KXFormation(int32_t options) {
    return options > 5 || options < 0 ? 0 : static_cast<uint32_t>(options) >> 1;
}

std::optional<KXTrail> KXTrailOf(int32_t code) {
    for (const KXTrailRow& row : kKxTrails) {
        if (row.code == code) {
            return row.trail;
        }
    }
    return std::nullopt;
}

int32_t KXTeamRing(uint8_t team) {
    return team < 4 ? kKxTeamRings[team] : 0;
}

KXPlacement KXPlaceDancers(const KXPlaceInput& in) {
    KXPlacement out;
    out.seatPositions.fill(KX_NO_POSITION);
    uint32_t count = 0;
    for (const bool seated : in.seated) {
        count += seated ? 1 : 0;
    }
    const bool family = in.subMode == 9;
    // The sides are taken in order of first appearance, by the team that took them.
    std::array<uint8_t, 3>  sideOwner{};  // team byte, 0 = free
    std::array<uint32_t, 4> members{};
    const uint32_t          sides = in.teamLayout == 2 ? 2 : 3;
    uint32_t                entry = 1;
    for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        if (!in.seated[seat]) {
            continue;
        }
        KXPlacedDancer d;
        d.seat = seat;
        if (in.teamLayout == 0) {
            const uint32_t place = seat == in.masterSeat ? 0 : entry++;
            if (place < count) {
                if (const auto p = PlaySoloPlace(in.formation, count, place)) {
                    d.placed   = true;
                    d.position = *p;
                }
            }
            out.leadSeats[0] = in.masterSeat;
        } else if (in.teamLayout <= 3 && !(in.teamLayout == 2 && family)) {
            const uint8_t team = in.teams[seat];
            if (team >= 1 && team <= 3) {
                uint32_t side = sides;
                for (uint32_t s = 0; s < sides && side == sides; ++s) {
                    if (sideOwner[s] == team) {
                        side = s;
                    }
                }
                for (uint32_t s = 0; s < sides && side == sides; ++s) {
                    if (sideOwner[s] == 0) {
                        sideOwner[s] = team;
                        side         = s;
                    }
                }
                if (side < sides) {
                    if (const auto p = PlayZonePlace(in.teamLayout, side, members[team])) {
                        d.placed   = true;
                        d.position = *p;
                        d.side     = static_cast<uint8_t>(side);
                        if (++members[team] == 1) {
                            out.leadSeats[team - 1] = seat;
                        }
                    }
                }
            }
        }
        out.seatPositions[seat] = static_cast<uint8_t>(out.dancers.size());
        out.dancers.push_back(d);
    }
    if (family) {
        for (uint8_t i = 0; i < 3; ++i) {
            for (const auto& [seat, at] : {std::pair{in.familySeats[i], KXFamilyHome(0, i)},
                                           std::pair{in.familySeats[3 + i], KXFamilyHome(1, i)}}) {
                const uint8_t k = KXSeatToPosition(out.seatPositions, seat);
                if (k == KX_NO_POSITION) {
                    continue;
                }
                KXPlacedDancer& d = out.dancers[k];
                d.placed          = true;
                d.position        = at.position;
                d.turned          = true;
                d.yaw             = at.yaw;
            }
        }
    }
    if (in.ownSeat >= KX_PLAYER_SEATS_N) {
        out.spectator   = true;
        out.ownPosition = in.ownSeat;
    } else {
        out.ownPosition = out.seatPositions[in.ownSeat];
    }
    return out;
}

KXPlaceInput CStateGamePlay_KX::PlaceInput() const {
    KXPlaceInput in;
    in.masterSeat  = m_room.masterSeat;
    in.ownSeat     = m_room.ownSeat;
    in.teamLayout  = m_room.teamLayout;
    in.subMode     = m_room.subMode;
    in.formation   = KXFormation(m_room.options);
    in.familySeats = m_room.familySeats;
    const bool records = g_pRoomData != nullptr || IsReplay();
    for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        const CPlayerInfo* const player = SeatPlayer(seat);
        in.seated[seat]                 = records ? player != nullptr : m_room.seated[seat];
        in.teams[seat]  = player != nullptr ? player->teamByte : m_room.teams[seat];
    }
    return in;
}

CPlayerInfo* CStateGamePlay_KX::SeatPlayer(uint8_t seat) const {
    return g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
}

namespace {

void KXPlayLooping(CAvatarModel* model, CMotionResource* motion) {
    if (model != nullptr && motion != nullptr) {
        model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
    }
}

}  // namespace

CAvatarModel* CStateGamePlay_KX::BuildCompanion(CPlayerInfo& player, bool idle) {
    CAvatarModel* companion = nullptr;
    if (CAvatarInfo* const pet = player.GetCarriedPet()) {
        SetCurrentPack("Datas\\PetAvatar.bin");
        companion = CreatePetModel(*pet, false, 1);
        if (companion != nullptr && idle) {
            if (pet->stage != 0) {
                SetCurrentPack("Datas\\KXMotion.bin");
                companion->PlayPetMotion(22, static_cast<uint32_t>(pet->kind), pet->stage, 1, 1,
                                         false);
            } else if (g_pMotionLib != nullptr) {
                KXPlayLooping(companion, g_pMotionLib->GetRandomKindMotion(
                                             3, static_cast<uint32_t>(pet->kind)));
            }
        }
    }
    if (CAvatarLook* const baby = player.GetBaby()) {
        // The baby stands beside the dancer even when there is a pet.
        delete companion;
        SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
        companion = CreateBabyModel(*baby);
        SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
        if (idle && g_pMotionLib != nullptr) {
            KXPlayLooping(companion, g_pMotionLib->GetRandomBabyMotion(5, baby->kind));
        }
    }
    ResetCurrentPack();
    return companion;
}

void CStateGamePlay_KX::LoadAvatars() {
    m_playerCount =
        g_pRoomData != nullptr && !IsReplay() ? g_pRoomData->GetPlayerCount() : m_room.players;
    if (g_pTextureMgr != nullptr && m_trailTextures.empty()) {
        SetCurrentPack("Datas\\3DEft.bin");
        for (const char* const picture : kKxTrailPictures) {
            m_trailTextures.push_back(g_pTextureMgr->Load(picture));
        }
        ResetCurrentPack();
    }
    const KXPlacement plan = KXPlaceDancers(PlaceInput());
    const bool        pets = KXPetMode(m_room.subMode);
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (size_t k = 0; k < plan.dancers.size() && k < m_dancers.size(); ++k) {
        const KXPlacedDancer& place = plan.dancers[k];
        const uint8_t         seat  = place.seat;
        CPlayerInfo* const    player    = SeatPlayer(seat);
        CAvatarModel* model     = nullptr;
        CAvatarModel* companion = nullptr;
        uint8_t       gender    = 0;
        if (player != nullptr) {
            // The record keeps the base hand part: the result screens show what was danced.
            int32_t& hand = player->worn[WORN_HAND_PROP];
            if (hand == 16569 || hand == 16570) {
                hand = player->baseParts[WORN_HAND_PROP];
            }
            gender = player->gender;
            SetCurrentPack("Datas\\Avatar.bin");
            model = CreatePlayerAvatar(*player, true, true, false);
            ResetCurrentPack();
            if (!pets && g_pMotionLib != nullptr) {
                KXPlayLooping(model, g_pMotionLib->GetRandomMotion(21, gender != 0));
            }
            companion = BuildCompanion(*player, !pets);
        }
        auto dancer  = std::make_unique<CKXDancer>(gender, model, companion);
        dancer->seat = seat;
        for (CAvatarModel* const node : {model, companion}) {
            if (root != nullptr && node != nullptr) {
                root->AddChild(node);
            }
        }
        const std::string& name =
            player != nullptr ? std::string(TextOf(player->nickname)) : m_room.names[seat];
        const uint8_t team = player != nullptr ? player->teamByte : m_room.teams[seat];
        if (Ctl2D::CCtlLabel* const label = m_seatNameLabels[seat]) {
            label->SetText(name);  // plain text: a "%" in a nickname stays as it is
            label->SetTextColour(PlayTeamColour(team));
        }
        playscreen::Show(m_seatWindows[seat], true);
        if (seat == m_room.ownSeat) {
            playscreen::Show(m_seatArrows[seat], true);
        }
        const size_t cut = GbkCutPos(name, sizeof(dancer->playerName) - 1);
        std::memcpy(dancer->playerName, name.data(), cut);
        dancer->playerName[cut] = '\0';
        dancer->lifeMax         = 1000;
        dancer->life            = 1000;
        dancer->meterMax        = 400;
        dancer->team            = team;
        if (player != nullptr) {
            if (const auto trail = KXTrailOf(player->trailItemCode)) {
                SetCurrentPack("Datas\\3DEft.bin");
                dancer->SetHandTrail(kKxTrailPictures[trail->picture], trail->kind);
                ResetCurrentPack();
            }
            if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
                dancer->companionKind  = pet->kind;
                dancer->companionLevel = pet->stage;
            }
            if (const CAvatarLook* const baby = player->GetBaby()) {
                dancer->babyKind = baby->kind;
            }
        }
        dancer->FindBodyBones();
        AddExpressionBillboard(k, *dancer);
        dancer->ShowHitEffectNumber(KXTeamRing(team));
        dancer->stageSide = place.side;
        if (place.placed) {
            dancer->basePosition = place.position;
        }
        if (place.turned) {
            dancer->yaw = place.yaw;
        }
        dancer->Update();
        m_dancers[k] = std::move(dancer);
    }
    m_seatPositions = plan.seatPositions;
    m_leadSeats     = plan.leadSeats;
    m_ownPosition   = plan.ownPosition;
    m_spectator     = plan.spectator;
    m_ownDancer     = nullptr;
    if (m_spectator) {
        if (m_room.subMode != 9) {
            ShowNamed("myscore", false);
        }
    } else if (m_ownPosition < m_dancers.size()) {
        m_ownDancer = m_dancers[m_ownPosition].get();
    }
}

// The picture over a dancer's head: blank until an expression is shown on it. An empty
// billboard pool leaves the dancer without one.
void CStateGamePlay_KX::AddExpressionBillboard(size_t k, CKXDancer& dancer) {
    CAvatarModel* const model = dancer.GetModel();
    if (k >= m_expressionFrames.size() || model == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    m_expressionFrames[k].clear();
    m_emptyExpressionFrame = g_pUIPicMgr->GetAnim("Expressions\\empty.an", &m_expressionFrames[k]);
    auto set               = std::unique_ptr<CBillboardSet>(CBillboardSet::New());
    if (set == nullptr || set->CreateBillboard({}, {16, 16}) == nullptr) {
        return;
    }
    set->m_render.m_bucket    = 2;
    set->m_render.m_srcBlend  = BlendFactor::SrcAlpha;
    set->m_render.m_destBlend = BlendFactor::InvSrcAlpha;
    set->SetTexFrame(m_expressionFrames[k].empty() ? m_emptyExpressionFrame
                                                   : m_expressionFrames[k].front());
    set->m_facing = BillboardFacing::Flat;
    set->SetPosition({15, 60, -20});
    dancer.headBillboard = set.get();
    model->AddChild(set.release());  // the model frees it with itself
}
