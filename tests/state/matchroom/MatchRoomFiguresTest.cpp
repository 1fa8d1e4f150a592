// The match room's figures with the sample installation's skeletons and motions behind them: a
// spectator stands idle on its spot, and one that dances is left dancing when the seats change.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>

#include "MatchRoomFixture.h"
#include "OutfitMessage.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "system/ArcFile.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/Resource.h"

namespace {

class MatchRoomFigures : public MatchRoom {
protected:
    MatchRoomFigures() {
        OpenSampleGame();
        m_resources.PreloadSkeletons();
        m_motions.LoadAll();
    }
    ~MatchRoomFigures() override {
        m_state.reset();
        CArcFile::EndArc();
    }
    CMotionPlayer* MotionOf(int32_t seat) {
        const CRoomAvatar* const  avatar   = m_state->GetSeatAvatar(seat);
        CAvatarModel* const       model    = avatar != nullptr ? avatar->GetModel() : nullptr;
        CHierarchyResource* const skeleton = model != nullptr ? model->GetHierarchy() : nullptr;
        return skeleton != nullptr ? skeleton->GetMotionPlayer() : nullptr;
    }
    bool InCategory(const CMotionResource* motion, int32_t category, bool male) const {
        for (uint32_t i = 0;; ++i) {
            const CMotionResource* const one = m_motions.GetMotion(category, i, male);
            if (one == nullptr) {
                return false;
            }
            if (one == motion) {
                return true;
            }
        }
    }

    static void GivePet(CPlayerInfo& player) {
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 77;
        pet->kind  = 1000120;  // a skeleton of the sample's at its third level
        pet->level = 3;
        player.SetPet(0, std::move(pet));
        player.SetCarriedPet(0);
    }

    CResourceMgr m_resources;
    CMotionLib   m_motions;
};

TEST_F(MatchRoomFigures, ASpectatorsPetStaysHiddenAndAPlayersWalksWithHim) {
    constexpr int32_t WATCHER = 7;
    Sit(WATCHER);
    GivePet(m_seats[WATCHER]);
    GivePet(m_seats[0]);
    Enter();
    CAvatarModel* const watched = m_state->GetSeatAvatar(WATCHER)->GetPetModel();
    CAvatarModel* const played  = m_state->GetSeatAvatar(0)->GetPetModel();
    ASSERT_NE(watched, nullptr);
    ASSERT_NE(played, nullptr);
    EXPECT_FALSE(watched->GetRenderPart().m_visible);
    EXPECT_TRUE(played->GetRenderPart().m_visible);
}

// 3032 through the room record and the room: the figure walks with the named pet only while
// the record says it is out; -1 takes it away and keeps the record.
TEST_F(MatchRoomFigures, ASeatsNamedPetWalksWithItsFigureOnlyWhenItIsOut) {
    Enter();
    const auto pet = [this](int32_t id, uint8_t shown) {
        MsgWriter msg(MSG_ROOM_PET);
        msg.u8(0).i32(id);
        if (id != -1) {
            // name, kind, second name, shown, level, experience, three stats, growth stage
            msg.str("Bun").i32(1000120).str("").u8(shown).u8(3).i32(40).i16(5).i16(6).i16(7).u8(2);
            for (int k = 0; k < 13; ++k) {
                msg.i32(0x7FFFFFFF);
            }
        }
        CMsg m = msg.Get();
        m.Clear();
        ASSERT_TRUE(m_room.OnMsg(m));
        Deliver(std::move(m));
    };
    const CRoomAvatar* const figure = m_state->GetSeatAvatar(0);
    ASSERT_NE(figure, nullptr);
    pet(501, 1);
    const CAvatarInfo* const record = m_seats[0].GetCarriedPet();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, 1);
    EXPECT_EQ(record->level, 3);
    EXPECT_EQ(record->experience, 40);
    EXPECT_EQ(record->stage, 2);
    EXPECT_NE(figure->GetPetModel(), nullptr) << "an out pet walks with its figure";
    pet(502, 0);
    ASSERT_NE(m_seats[0].GetCarriedPet(), nullptr);
    EXPECT_EQ(m_seats[0].GetCarriedPet()->state, 0);
    EXPECT_EQ(figure->GetPetModel(), nullptr) << "a pet at home does not";
    pet(501, 1);
    ASSERT_NE(figure->GetPetModel(), nullptr);
    pet(-1, 0);
    EXPECT_EQ(figure->GetPetModel(), nullptr);
    EXPECT_NE(m_seats[0].GetPet(0), nullptr) << "the first pet record stays";
}

// A new pet starts a rest motion on its owner: the special stance's own in the match room, the
// plain one in the stage room.
TEST_F(MatchRoomFigures, ANewPetKeepsTheSpecialStanceInTheMatchRoom) {
    CPlayerInfo& own    = m_seats[1];  // the local player, a man
    own.specialFlags[0] = 1;
    GivePet(own);
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage room" : "match room");
        Enter(stage);
        Deliver(MsgWriter(MSG_PLAYER_INFO).Get());
        CMotionPlayer* const player = MotionOf(1);
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(InCategory(player->GetMotion(), stage ? 0 : 45, true));
        m_state.reset();
    }
}

TEST_F(MatchRoomFigures, ADancingSpectatorKeepsItsMotionWhenTheSeatsChange) {
    constexpr int32_t WATCHER = 7;  // an odd seat: a man in his own clothes
    Sit(WATCHER);
    Enter();
    CMotionPlayer* const player = MotionOf(WATCHER);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(InCategory(player->GetMotion(), 3, true)) << "an idle motion of his clothes";

    // He dances: a motion of another category, which a seat change must not replace.
    CMotionResource* const dance = m_motions.GetMotion(17, 0, true);
    ASSERT_NE(dance, nullptr);
    ASSERT_FALSE(InCategory(dance, 3, true));
    m_state->GetSeatAvatar(WATCHER)->GetModel()->PlayMotion(dance, 1, 1, 0, 0, -1, -1);
    ASSERT_EQ(player->GetMotion(), dance);

    Sit(3);
    Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 3));
    ASSERT_NE(m_state->GetSeatAvatar(3), nullptr) << "the seats were refreshed";
    EXPECT_EQ(MotionOf(WATCHER), player) << "his figure is not rebuilt";
    EXPECT_EQ(player->GetMotion(), dance);
    EXPECT_TRUE(player->IsPlaying());
}

// A new figure takes the seat flags of its room from the record; a redressed one takes the
// outfit's flags again, and a figure in a preset outfit keeps what it has.
TEST_F(MatchRoomFigures, FiguresTakeTheirRoomsFlagsAndARedressedOneItsNewOutfits) {
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage room" : "match room");
        CPlayerInfo& p = m_seats[0];
        p.formByte     = 255;
        std::fill(std::begin(p.specialFlags), std::end(p.specialFlags), uint8_t{0});
        p.specialFlags[9]  = 1;
        p.specialFlags[8]  = 1;  // the stage room's alone
        p.specialFlags[10] = 1;  // no new figure's
        Enter(stage);
        CRoomAvatar* const figure = m_state->GetSeatAvatar(0);
        ASSERT_NE(figure, nullptr);
        ASSERT_NE(figure->GetModel(), nullptr);
        EXPECT_EQ(figure->modeFlags[10], 1) << "flag 9";
        EXPECT_EQ(figure->modeFlags[9], stage ? 1 : 0) << "flag 8";
        EXPECT_EQ(figure->modeFlags[11], 0) << "flag 10";

        Deliver(Outfit(0, {25247}));
        EXPECT_EQ(figure->modeFlags[24], 1) << "flag 23 of the new outfit";
        EXPECT_EQ(figure->modeFlags[10], 0) << "the wings are off";

        p.formByte = 2;
        Deliver(Outfit(0, {17380}));
        EXPECT_EQ(p.specialFlags[9], 1);
        EXPECT_EQ(figure->modeFlags[10], 0) << "a preset figure is not redressed";
        m_state.reset();
    }
}

}  // namespace
