// What the match shows over its note field besides the screen's own displays: a show's burst and
// side flames and a self item's effects, in a camera of their own so they keep their place
// whatever the stage camera does; the chains the screen's effects run when one ends (the tilted
// ShowTime dial, the item battle's banner and its stars); and the item notes, whose item comes
// from the round's table at the row of the local player's rank.
//
// The one rule: an emitter is reset before it takes a new effect, so nothing stays behind when
// it is reused; the chains of the item battle's banner only run during the round's intro.

#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEffect.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "state/gameplay/PlayTargetView.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/PackFile.h"

using namespace gameplaymatch;
using namespace playscreen;

namespace {

constexpr int32_t  kFxKindAlways    = 2;  // shown whatever the effect options say
constexpr int32_t  kFxPassScreen    = 2;
constexpr uint8_t  kFxTiltedNotes   = 1;
constexpr uint32_t kFxBannerChainMs = 5000;  // the banner's chains run this long into a round
constexpr int32_t  kFxShowBurst     = 45;
constexpr int32_t  kFxShowSideFlame = 39;
constexpr uint8_t  kFxFirstSelfItem = 12;
constexpr uint8_t  kFxLastSelfItem  = 15;
constexpr int32_t  kFxNone          = 0;

// The self items' effects on the four emitters (0: none): the shield's rings and its glow, the
// bounce's and the return's pair, the slow notes' pair.
constexpr int32_t kFxSelfItemEffects[4][4] = {
    {47, 47, 50, 50},
    {48, 48, kFxNone, kFxNone},
    {49, 49, kFxNone, kFxNone},
    {46, 46, kFxNone, kFxNone},
};

// Where the four stand: both sides of the note field, halfway up and near its foot; tilted notes
// lie flatter and wider, so their effects stand lower and further out.
constexpr Vec3 kFxItemPlaces[2][4] = {
    {{-490, 0, 0}, {-130, 0, 0}, {-490, -300, 0}, {-130, -300, 0}},
    {{-520, -220, 0}, {-60, -220, 0}, {-520, -380, 0}, {-60, -380, 0}},
};
constexpr Vec3 kFxNoTurn{0, 0, 0};
constexpr Vec3 kFxHalfTurn{0, 0, 180};  // the right-hand twin mirrors the left one

struct FxChainLink {
    const char* ended;
    const char* next;
};
constexpr FxChainLink kFxLeanChain[] = {
    {"TransShowTimeLean1", "TransShowTimeLean2"},
    {"TransShowTimeLean2", "CirShowTimeLean1"},
    {"CirShowTimeLean1", "CirShowTimeLean2"},
    {"CirShowTimeLean2", "CirShowTimeLean3"},
};
constexpr FxChainLink kFxBannerChain[] = {
    {"ScaleItem2", "ScaleItem3"},
    {"ScaleItem3", "ScaleItem4"},
};

void PlaceFx(CEffectEmitter& emitter, int32_t effect, const Vec3& position, const Vec3& rotation,
             float scale) {
    static const PlayEffectCamera camera = PlayScreenEffectCamera(0);
    emitter.Reset();
    emitter.Create(effect, kFxKindAlways, kFxPassScreen, 1, camera.view, camera.projection);
    emitter.SetTransform(position, rotation, {scale, scale, scale});
}

// Resetting what was never shown leaves the effect manager alone.
void RemoveFx(CEffectEmitter& emitter) {
    if (emitter.IsCreated()) {
        emitter.Reset();
    }
}

}  // namespace

// --- the 3D effects ------------------------------------------------------------------------------

void CStateGameplayMatch::ShowShowEffects() {
    const uint8_t direction = m_screen ? m_screen->GetSetup().noteDirection : 0;
    if (direction != kFxTiltedNotes) {
        PlaceFx(m_showEffect, kFxShowBurst, {-90, 333, 0}, {90, 0, 0}, 50);
    }
    ResetItemEffects();
    if (m_room.keyMode == 0) {
        PlaceFx(m_itemEffects[0], kFxShowSideFlame, {-490, -400, 0}, kFxNoTurn, 70);
        PlaceFx(m_itemEffects[1], kFxShowSideFlame, {-130, -400, 0}, kFxNoTurn, 70);
    }
}

void CStateGameplayMatch::ShowSelfItemEffects(uint8_t item) {
    if (item < kFxFirstSelfItem || item > kFxLastSelfItem) {
        return;
    }
    const uint8_t direction = m_screen ? m_screen->GetSetup().noteDirection : 0;
    const auto&   places    = kFxItemPlaces[direction == kFxTiltedNotes ? 1 : 0];
    const auto&   effects   = kFxSelfItemEffects[item - kFxFirstSelfItem];
    for (size_t i = 0; i < m_itemEffects.size(); ++i) {
        if (effects[i] == kFxNone) {
            RemoveFx(m_itemEffects[i]);
        } else {
            PlaceFx(m_itemEffects[i], effects[i], places[i], i % 2 == 0 ? kFxNoTurn : kFxHalfTurn,
                    70);
        }
    }
}

void CStateGameplayMatch::ResetItemEffects() {
    for (CEffectEmitter& emitter : m_itemEffects) {
        RemoveFx(emitter);
    }
}

void CStateGameplayMatch::ResetShowEffect() {
    RemoveFx(m_showEffect);
}

// --- the screen's chains -----------------------------------------------------------------------

void CStateGameplayMatch::OnScreenEffectEnded(Ctl2D::ICtlEffect* effect) {
    if (!m_screen || effect == nullptr || m_stage) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    const auto   is     = [&](const std::string& name) { return effect == screen.Effect(name); };
    if (m_room.showTime == 1 && screen.GetSetup().noteDirection == kFxTiltedNotes) {
        for (const FxChainLink& link : kFxLeanChain) {
            if (is(link.ended)) {
                Restart(screen.LookUpFx(link.next));
                return;
            }
        }
    }
    if (m_room.teamMode != ITEM_BATTLE) {
        return;
    }
    if (CNoteBoard* const board = Board(m_curRound)) {
        for (int32_t slot = 0; slot < 3; ++slot) {
            board->GetNote()->EnableItemSlot(slot, 1);
        }
    }
    // Compared unsigned: a start moment still ahead counts as long past.
    if (ServerNow() - m_serverSongTime > kFxBannerChainMs) {
        return;
    }
    for (const FxChainLink& link : kFxBannerChain) {
        if (is(link.ended)) {
            Restart(screen.LookUpFx(link.next));
            return;
        }
    }
    if (is("TransItemBattle2")) {
        Show(screen.LookUp("ItemBattle"), false);
        return;
    }
    // Each star comes in, then pulses: its two scales start each other.
    for (int star = 1; star <= 6; ++star) {
        const std::string n = std::to_string(star);
        if (is("ItemStar" + n)) {
            Restart(screen.LookUpFx("ScaleItemStar" + n));
            return;
        }
        if (is("ScaleItemStar" + n)) {
            Restart(screen.LookUpFx("ScaleItemStar1" + n));
            return;
        }
        if (is("ScaleItemStar1" + n)) {
            Restart(screen.LookUpFx("ScaleItemStar" + n));
            return;
        }
    }
}

// --- item notes ----------------------------------------------------------------------------------

void CStateGameplayMatch::OnItemNote(int32_t column) {
    if (m_stage || m_room.teamMode != ITEM_BATTLE || m_curRound >= MATCH_ROUNDS) {
        return;
    }
    const uint8_t seat = m_room.ownSeat;
    const uint8_t slot = seat < PLAY_SEATS ? m_session->seatSlot[seat] : PLAY_NO_SLOT;
    const int32_t row  = slot < PLAY_SEATS ? m_slotRank[slot] : 255;
    if (m_svc.putItem) {
        m_svc.putItem(row, column, m_curRound);
        return;
    }
    if (CNoteBoard* const board = Board(m_curRound)) {
        board->GetNote()->PutMatchItem(row, column, m_curRound);
    }
}

// --- the target views
// ------------------------------------------------------------------------------

namespace {

Ctl2D::CCtlAvtShow* TargetView(CPlayScreen* screen, uint8_t seat) {
    return screen != nullptr && seat < PLAY_SEATS
               ? dynamic_cast<Ctl2D::CCtlAvtShow*>(
                     screen->LookUp("avttarget" + std::to_string(seat)))
               : nullptr;
}

}  // namespace

void CStateGameplayMatch::DressTargetView(uint8_t seat, const CPlayerInfo& player) {
    DressItemTargetView(TargetView(m_screen.get(), seat), player);
}

// Only the struck seat's view shows, its figure in the item's face playing the item's motion
// once; the frame hides the view again when the motion has ended.
void CStateGameplayMatch::ShowTargetView(uint8_t seat, uint8_t item) {
    if (!m_screen) {
        return;
    }
    for (uint8_t i = 0; i < PLAY_SEATS; ++i) {
        Show(m_screen->LookUp("avttarget" + std::to_string(i)), i == seat);
    }
    Show(m_screen->LookUp("itemavtar"), true);
    PlayItemOnTargetView(TargetView(m_screen.get(), seat),
                         g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr, item);
}
