// The baby manager reading the baby list (11501) and the baby items (11513): records in order,
// the carried baby, the items sorted into the nurture counts and the two lists, and short or
// over-long messages leaving nothing half read.

#include <gtest/gtest.h>

#include "MsgWriter.h"
#include "gamedata/family/BabyMgr.h"
#include "net/MsgIds.h"

namespace {

MsgWriter& Baby(MsgWriter& w, int32_t id, int32_t kind, uint8_t state, const char* name,
                uint8_t carried, uint8_t level) {
    w.i32(id).i32(kind).u8(state).u8(60).u8(30).str(name).u8(carried).u8(level).i16(77);
    return w.u8(35).u8(50);  // stamina, charm
}

MsgWriter& Item(MsgWriter& w, int32_t code, int16_t count) {
    return w.i32(code).i16(count).u8(0).str("永久").u8(0).str("item").i16(1).u8(0);
}

TEST(BabyMgr, ReadsTheBabiesInOrderAndFindsTheCarriedOne) {
    CBabyMgr babies;
    EXPECT_EQ(g_pBabyMgr, &babies);
    EXPECT_EQ(babies.GetCarriedIndex(), 2);
    EXPECT_EQ(babies.GetBaby(0).babyId, -1);
    MsgWriter w(MSG_BABY_LIST);
    w.i32(0).u8(2);
    Baby(w, 11, 1100000, 2, "Bo", 0, 12);
    Baby(w, 12, 1100001, 1, "Ann", 1, 0);
    babies.OnMessage(w.Get());
    const CAvatarLook& first = babies.GetBaby(0);
    EXPECT_EQ(first.babyId, 11);
    EXPECT_STREQ(first.name, "Bo");
    EXPECT_EQ(baby::Level(first), 12);
    EXPECT_EQ(baby::Experience(first), 77);
    EXPECT_EQ(baby::Stamina(first), 35);
    EXPECT_EQ(baby::Charm(first), 50);
    EXPECT_EQ(baby::State(first), 2);
    EXPECT_EQ(baby::MalePoints(babies.GetBaby(1)), 60);
    EXPECT_EQ(baby::FemalePoints(babies.GetBaby(1)), 30);
    EXPECT_EQ(babies.GetCarriedIndex(), 1);

    MsgWriter one(MSG_BABY_LIST);
    one.i32(0).u8(1);
    Baby(one, 21, 1100000, 2, "Cy", 0, 3);
    babies.OnMessage(one.Get());
    EXPECT_EQ(babies.GetBaby(0).babyId, 21);
    EXPECT_EQ(babies.GetBaby(1).babyId, -1);
    EXPECT_EQ(babies.GetCarriedIndex(), 0);
}

// A refusal is a whole reply and leaves no babies; a short list changes nothing; a third baby
// is read past and dropped.
TEST(BabyMgr, ARefusalEmptiesAShortListChangesNothingAThirdIsDropped) {
    CBabyMgr  babies;
    MsgWriter full(MSG_BABY_LIST);
    full.i32(0).u8(1);
    Baby(full, 11, 1100000, 2, "Bo", 1, 12);
    MsgWriter refused(MSG_BABY_LIST);
    refused.i32(3);
    MsgWriter many(MSG_BABY_LIST);  // promises more than it holds
    many.i32(0).u8(200);
    Baby(many, 11, 1100000, 2, "Bo", 1, 12);
    CMsg cut = full.Truncated(1);

    babies.OnMessage(full.Get());
    babies.OnMessage(refused.Get());
    EXPECT_EQ(babies.GetBaby(0).babyId, -1);
    EXPECT_EQ(babies.GetCarriedIndex(), 0);
    for (CMsg* msg : {&cut, &many.Get()}) {
        babies.OnMessage(full.Get());
        babies.OnMessage(*msg);
        EXPECT_EQ(babies.GetBaby(0).babyId, 11);
    }

    MsgWriter three(MSG_BABY_LIST);
    three.i32(0).u8(3);
    Baby(three, 31, 1100000, 2, "A", 0, 1);
    Baby(three, 32, 1100001, 2, "B", 0, 1);
    Baby(three, 33, 1100001, 2, "C", 1, 1);  // carried, but there is no third record
    babies.OnMessage(three.Get());
    EXPECT_EQ(babies.GetBaby(0).babyId, 31);
    EXPECT_EQ(babies.GetBaby(1).babyId, 32);
    EXPECT_EQ(babies.GetCarriedIndex(), 0);
}

TEST(BabyMgr, SortsTheItemsByCode) {
    CBabyMgr  babies;
    MsgWriter w(MSG_BABY_ITEMS);
    w.i32(7);
    Item(w, 1120001, 4);
    Item(w, 1120001, 6);  // the later count wins
    Item(w, 1120002, 2);
    Item(w, 1109999, 1);
    Item(w, 1110000, 1);
    Item(w, 1120000, 3);
    Item(w, 1120003, 5);
    babies.OnMessage(w.Get());
    EXPECT_EQ(babies.m_feedMale, 6);
    EXPECT_EQ(babies.m_feedFemale, 2);
    ASSERT_EQ(babies.m_clothing.size(), 1u);
    EXPECT_EQ(babies.m_clothing[0].code, 1110000);
    ASSERT_EQ(babies.m_items.size(), 2u);
    EXPECT_EQ(babies.m_items[1].code, 1120003);
    EXPECT_EQ(babies.m_items[1].count, 5);
    CMsg cut = w.Truncated(3);
    babies.OnMessage(cut);
    EXPECT_EQ(babies.m_items.size(), 2u) << "a short list changes nothing";
    EXPECT_EQ(babies.m_feedMale, 6);
    MsgWriter none(MSG_BABY_ITEMS);
    none.i32(0);
    babies.OnMessage(none.Get());
    EXPECT_TRUE(babies.m_items.empty());
    EXPECT_EQ(babies.m_feedMale, 0);
}

}  // namespace
