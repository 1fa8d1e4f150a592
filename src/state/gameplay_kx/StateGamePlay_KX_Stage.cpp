// The beat-battle stage every frame: the top scorer of each team (or of the room, without teams)
// glides to the front and the dancer standing there takes its old place; in the family battle the
// pair whose turn it is comes forward while the pair before goes back. Then every dancer and its
// name plate follow, the plates drawn far to near, and the pictures over the heads cycle.
//
// A leader is not looked at again while its move runs, so a dancer that overtakes it in that
// second takes the lead only after the move has ended. Moves are kept by seat: a seat that leaves
// during its move simply stops being moved.

#include <algorithm>
#include <cstring>
#include <optional>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "note/KXMode.h"
#include "note/KXModeVariants.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/BillboardSet.h"

namespace {

constexpr uint32_t kKxExpressionStepMs = 200;
constexpr uint32_t kKxExpressionHoldMs = 3000;

constexpr Vec3 kKxFrontTwo[2]   = {{-25, 0, 0}, {25, 0, 0}};
constexpr Vec3 kKxFrontSix[2]   = {{-60, 0, 0}, {60, 0, 0}};
constexpr Vec3 kKxFrontThree[3] = {{-45, 0, 0}, {15, 0, 0}, {75, 0, 0}};

// The family sides by index in a side's seat list; the yaws are the facing values as they are
// stored, unsigned.
constexpr KXFamilyPlace kKxFamilyHome[2][3] = {
    {{{-70, 0, -25}, 65451}, {{-60, 0, 25}, 65456}, {{-50, 0, 75}, 65461}},
    {{{70, 0, -25}, 65261}, {{60, 0, 25}, 65256}, {{50, 0, 75}, 65251}}};
constexpr KXFamilyPlace kKxFamilyFront[2] = {{{-20, 0, 20}, 65456}, {{20, 0, 20}, 65261}};

int32_t KxFloatBits(float v) {
    int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

}  // namespace

std::optional<Vec3> KXFrontPlace(uint8_t teamLayout, uint8_t side) {
    switch (teamLayout) {
        case 1:
            return side < 2 ? std::optional(kKxFrontTwo[side]) : std::nullopt;
        case 2:
            return side < 2 ? std::optional(kKxFrontSix[side]) : std::nullopt;
        case 3:
            return side < 3 ? std::optional(kKxFrontThree[side]) : std::nullopt;
        default:
            return std::nullopt;
    }
}

Vec3 KXGlide(Vec3 at, Vec3 target) {
    return {0.9f * at.x + 0.1f * target.x, 0.9f * at.y + 0.1f * target.y,
            0.9f * at.z + 0.1f * target.z};
}

KXFamilyPairs KXFamilyPairsOf(int32_t turn, int32_t judgeCount) {
    KXFamilyPairs pairs;
    pairs.value   = static_cast<uint8_t>(static_cast<uint8_t>(judgeCount & 0xFF) + 2);
    pairs.playing = turn - 1 >= -1;
    pairs.front   = static_cast<uint8_t>(pairs.value % 3);
    pairs.back    = static_cast<uint8_t>((pairs.front + 2) % 3);
    return pairs;
}

KXFamilyPlace KXFamilyHome(uint8_t side, uint8_t index) {
    return kKxFamilyHome[side < 2 ? side : 0][index < 3 ? index : 0];
}

KXFamilyPlace KXFamilyFront(uint8_t side) {
    return kKxFamilyFront[side < 2 ? side : 0];
}

void CStateGamePlay_KX::UpdateStagePositions() {
    const uint32_t now      = Now();
    const auto     dancerOf = [this](int32_t seat) -> CKXDancer* {
        return seat >= 0 && seat < static_cast<int32_t>(KX_PLAYER_SEATS_N)
                       ? GetDancer(SeatToPosition(static_cast<uint8_t>(seat)))
                       : nullptr;
    };
    const auto record = [this](int32_t seat, Vec3 at) {
        if (Recording()) {
            m_recorder->RecordEvent(GetElapsedMs(), seat, 2, KxFloatBits(at.x), KxFloatBits(at.y),
                                    KxFloatBits(at.z), -1);
        }
    };

    if (m_room.subMode == 9) {
        const auto* const   family = dynamic_cast<const CKXModeFamily*>(m_rules.get());
        const KXFamilyPairs pairs =
            family != nullptr ? KXFamilyPairsOf(family->GetTurn(), family->GetJudgeCount())
                              : KXFamilyPairsOf(-1, 0);
        const bool changed = pairs.value != m_familyPairValue;
        if (changed) {
            m_familyMoveTime = now;
        }
        if (pairs.playing) {
            const bool arrived = now - m_familyMoveTime >= KX_LEAD_MOVE_MS;
            for (uint8_t side = 0; side < 2; ++side) {
                const KXFamilyPlace front = KXFamilyFront(side);
                const KXFamilyPlace home  = KXFamilyHome(side, pairs.back);
                for (const auto& [index, place] :
                     {std::pair{pairs.front, front}, std::pair{pairs.back, home}}) {
                    const uint8_t    seat   = m_room.familySeats[side * 3 + index];
                    CKXDancer* const dancer = dancerOf(seat);
                    if (dancer == nullptr) {
                        continue;
                    }
                    if (arrived) {
                        dancer->basePosition = place.position;
                        dancer->yaw          = place.yaw;
                    } else {
                        dancer->basePosition = KXGlide(dancer->basePosition, place.position);
                    }
                    if (changed) {
                        record(seat, place.position);
                    }
                }
            }
        }
        m_familyPairValue = pairs.value;
    } else {
        const uint32_t formation = KXFormation(m_room.options);
        const int32_t  teams     = m_room.teamLayout == 0 ? 1 : 3;
        for (int32_t t = 0; t < teams; ++t) {
            LeadMove& move = m_leadMoves[t];
            if (move.moving) {
                CKXDancer* const leader   = dancerOf(move.leaderSeat);
                CKXDancer* const replaced = dancerOf(move.replacedSeat);
                const bool       arrived  = now - move.start >= KX_LEAD_MOVE_MS;
                for (const auto& [dancer, target] : {std::pair{leader, move.leaderTarget},
                                                     std::pair{replaced, move.replacedTarget}}) {
                    if (dancer != nullptr) {
                        dancer->basePosition =
                            arrived ? target : KXGlide(dancer->basePosition, target);
                    }
                }
                if (arrived) {
                    move.moving = false;
                }
                continue;
            }
            // The top scorer of the team, the first in seat order among equals.
            int32_t best = -1, bestScore = 0;
            for (int32_t seat = 0; seat < static_cast<int32_t>(KX_PLAYER_SEATS_N); ++seat) {
                const CKXDancer* const d = dancerOf(seat);
                if (d == nullptr || (m_room.teamLayout != 0 && d->team != t + 1)) {
                    continue;
                }
                if (best < 0 || d->totalScore > bestScore) {
                    best      = seat;
                    bestScore = d->totalScore;
                }
            }
            const int32_t       current = m_leadSeats[t];
            CKXDancer* const    leader  = dancerOf(current);
            CKXDancer* const    next    = dancerOf(best);
            const int64_t       held    = leader != nullptr ? leader->totalScore : -1;
            std::optional<Vec3> front;
            if (next == nullptr || best == current || bestScore <= held) {
                continue;
            }
            if (m_room.teamLayout == 0) {
                front =
                    PlaySoloPlace(formation, static_cast<uint32_t>(std::max(m_playerCount, 1)), 0);
            } else {
                front = KXFrontPlace(m_room.teamLayout, next->stageSide);
            }
            if (!front) {
                continue;
            }
            move.moving         = true;
            move.start          = now;
            move.leaderSeat     = best;
            move.leaderTarget   = *front;
            move.replacedSeat   = leader != nullptr ? current : -1;
            move.replacedTarget = next->basePosition;
            record(best, move.leaderTarget);
            if (leader != nullptr) {
                record(current, move.replacedTarget);
            }
            m_leadSeats[t] = best;
        }
    }

    UpdateDancersAndTags();
}

void CStateGamePlay_KX::UpdateDancersAndTags() {
    std::array<std::optional<float>, KX_PLAYER_SEATS_N> depth{};
    for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        CKXDancer* const dancer = GetDancer(SeatToPosition(seat));
        if (dancer == nullptr) {
            continue;
        }
        dancer->Update();
        if (KXPetMode(m_room.subMode)) {
            DancerCompanion companion;
            if (const CPlayerInfo* const player = SeatPlayer(seat)) {
                if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
                    companion.petKind  = pet->kind;
                    companion.petLevel = pet->stage;
                }
                if (const CAvatarLook* const baby = player->GetBaby()) {
                    companion.babyKind = baby->kind;
                }
            }
            dancer->PlayCompanionIdleMotion(companion);
        }
        if (!m_giftRunning) {
            dancer->UpdateEffects();
        }
        if (dancer->GetModel() == nullptr) {
            continue;
        }
        float at[2] = {};
        dancer->GetScreenPos(at);
        depth[seat] = dancer->screenDepth;
        playscreen::Place(m_seatWindows[seat], at[0], at[1]);
        if (m_giftRunning) {
            playscreen::Place(m_giftPanels[SeatToPosition(seat)], at[0], at[1]);
        }
    }
    PlaySortTagOrder(m_tagOrder, depth);
    if (UI() != nullptr) {
        UI()->SetSubLayerOrder(m_tagOrder.data());
    }
    m_presentLeaders.fill(-1);
    size_t n = 0;
    for (const int32_t seat : m_leadSeats) {
        const uint8_t position = seat >= 0 && seat < static_cast<int32_t>(KX_PLAYER_SEATS_N)
                                     ? SeatToPosition(static_cast<uint8_t>(seat))
                                     : KX_NO_POSITION;
        if (position != KX_NO_POSITION) {
            m_presentLeaders[n++] = position;
        }
    }
}

void CStateGamePlay_KX::RefreshObserverNames() {
    for (int32_t i = 0; i < 10; ++i) {
        if (auto* const label =
                dynamic_cast<Ctl2D::CCtlLabel*>(Control("looker" + std::to_string(i)))) {
            label->SetText("");
        }
    }
    int32_t shown = 0;
    for (size_t i = 0; i < m_room.lookers.size(); ++i) {
        const int32_t      seat = static_cast<int32_t>(KX_PLAYER_SEATS_N + i);
        const CPlayerInfo* player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        if (g_pRoomData != nullptr ? player == nullptr : m_room.lookers[i].empty()) {
            continue;
        }
        const std::string name =
            player != nullptr ? std::string(TextOf(player->nickname)) : m_room.lookers[i];
        if (auto* const label =
                dynamic_cast<Ctl2D::CCtlLabel*>(Control("looker" + std::to_string(shown)))) {
            label->SetText(name);  // plain text: a nickname is never a format
        }
        ++shown;
    }
    ShowNamed("lookerTitle", shown > 0);
}

void CStateGamePlay_KX::StepExpressions() {
    const uint32_t now = Now();
    if (now - m_expressionCycleTime <= kKxExpressionStepMs || m_resultDialog) {
        return;
    }
    m_expressionCycleTime = now;
    const bool held       = now - m_expressionStart >= kKxExpressionHoldMs;
    for (size_t k = 0; k < KX_PLAYER_SEATS_N; ++k) {
        const CKXDancer* const dancer = GetDancer(k);
        if (dancer == nullptr || dancer->headBillboard == nullptr) {
            continue;
        }
        std::vector<TexFrame>& frames = m_expressionFrames[k];
        int32_t&               shown  = m_expressionFrameShown[k];
        if (frames.empty()) {
            continue;
        }
        if (held && shown >= static_cast<int32_t>(frames.size()) - 1) {
            dancer->headBillboard->SetTexFrame(m_emptyExpressionFrame);
            frames.clear();
            shown = 0;
            continue;
        }
        shown = shown + 1 < static_cast<int32_t>(frames.size()) ? shown + 1 : 0;
        dancer->headBillboard->SetTexFrame(frames[static_cast<size_t>(shown)]);
    }
}
