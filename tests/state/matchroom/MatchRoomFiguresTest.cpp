// The match room's figures with the sample installation's skeletons and motions behind them: a
// spectator stands idle on its spot, and one that dances is left dancing when the seats change.

#include <gtest/gtest.h>

#include <filesystem>

#include "MatchRoomFixture.h"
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
        const std::filesystem::path game = TestGameDir();
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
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

    CResourceMgr m_resources;
    CMotionLib   m_motions;
};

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

}  // namespace
