// The monster-hunting manager: the book's lists and pages, the ball cursor, hunter titles, song
// counters, the replies of equipping and taming, and the pet helpers the model and motion code use.

#include <gtest/gtest.h>

#include "MsgWriter.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"

namespace {

CMsg& MonsterList(MsgWriter& w, std::initializer_list<std::pair<int, int16_t>> values,
                  int16_t others = -1) {
    int16_t list[23];
    std::fill(std::begin(list), std::end(list), others);
    for (const auto& [id, v] : values) {
        list[id - 1] = v;
    }
    for (int16_t v : list) {
        w.i16(v);
    }
    return w.Get();
}

class MonsterHuntTest : public ::testing::Test {
protected:
    MonsterHuntTest() {
        GameLinks links;
        links.send       = [this](const CMsg& msg, int flag) { sent.push_back({msg, flag}); };
        links.messageBox = [this](int, const std::string& text) { boxes.push_back(text); };
        SetGameLinks(std::move(links));
        hunt.InitMonsterBook();
    }
    ~MonsterHuntTest() override { SetGameLinks({}); }

    CMonsterHuntMgr                   hunt{CMonsterHuntMgr::Role::Global};
    std::vector<std::pair<CMsg, int>> sent;
    std::vector<std::string>          boxes;
};

TEST_F(MonsterHuntTest, OnlyALaterListRevealsAMonster) {
    CMonsterBook& book = *hunt.GetMonsterBook();
    ASSERT_EQ(book.GetCount(), 23);
    EXPECT_EQ(book.GetEntry(6)->GetValue(), -1);

    MsgWriter first(MSG_MONSTER_BOOK);
    hunt.OnMsg(MonsterList(first, {{1, 0}, {2, 7}}));
    EXPECT_FALSE(book.HasNewMonster()) << "the first list never announces";
    EXPECT_EQ(book.GetEntry(1)->GetState(), 1);
    EXPECT_EQ(book.GetEntry(2)->GetState(), 2);

    MsgWriter rise(MSG_MONSTER_BOOK);  // 0 to 5 is no revelation
    hunt.OnMsg(MonsterList(rise, {{1, 5}, {2, 7}}));
    EXPECT_FALSE(book.HasNewMonster());

    MsgWriter seen(MSG_MONSTER_BOOK);  // -1 to 0 is one; below -1 keeps the state
    hunt.OnMsg(MonsterList(seen, {{1, 5}, {2, -5}, {3, 0}}));
    EXPECT_TRUE(book.HasNewMonster());
    EXPECT_EQ(book.GetEntry(2)->GetState(), 2);
    EXPECT_EQ(book.GetEntry(2)->GetValue(), -5);
    book.ShowNewMonsterNotice();
    book.ShowNewMonsterNotice();
    EXPECT_EQ(
        boxes,
        (std::vector<std::string>{Gbk("您的怪兽大图鉴中有新的怪兽显示了，请赶快去查看一下吧！")}));

    // A short list changes nothing.
    MsgWriter whole(MSG_MONSTER_BOOK);
    MonsterList(whole, {{1, 9}});
    CMsg cut = whole.Truncated(1);
    hunt.OnMsg(cut);
    EXPECT_EQ(book.GetEntry(1)->GetValue(), 5);
}

TEST_F(MonsterHuntTest, EntriesArePagedInIdOrder) {
    const CMonsterBook& book = *hunt.GetMonsterBook();
    struct Case {
        int                   start, count;
        std::vector<uint16_t> ids;
    };
    const Case cases[] = {{20, 4, {21, 22, 23}}, {0, 2, {1, 2}}, {23, 4, {}}, {30, 1, {}}};
    std::vector<CMonsterBookEntry*> out;
    for (const Case& c : cases) {
        book.GetEntries(out, c.start, c.count);
        std::vector<uint16_t> ids;
        for (const CMonsterBookEntry* e : out) {
            ids.push_back(e->GetId());
        }
        EXPECT_EQ(ids, c.ids) << c.start;
    }
    book.GetEntries(out, -1, 4);
    EXPECT_EQ(out.size(), 23u);
}

TEST_F(MonsterHuntTest, TheBallCursorStepsThroughOwnedBallsOnly) {
    hunt.huntItems[1] = 1;
    EXPECT_EQ(hunt.FirstOwnedBall(), 1);
    std::vector<int32_t> next, prev;
    for (int i = 0; i < 4; ++i) {
        next.push_back(hunt.NextOwnedBall());
    }
    for (int i = 0; i < 4; ++i) {
        prev.push_back(hunt.PrevOwnedBall());
    }
    EXPECT_EQ(next, (std::vector<int32_t>{-1, 1, -1, 1})) << "from the first ball";
    EXPECT_EQ(prev, (std::vector<int32_t>{-1, 1, -1, 1}));

    hunt.huntItems[0] = hunt.huntItems[2] = 1;  // the cursor stays on ball 1
    next.clear();
    for (int i = 0; i < 4; ++i) {
        next.push_back(hunt.NextOwnedBall());
    }
    EXPECT_EQ(next, (std::vector<int32_t>{2, -1, 0, 1}));
    EXPECT_EQ(hunt.PrevOwnedBall(), 0);

    hunt.SelectBall(3);
    EXPECT_EQ(hunt.GetSelectedBall(), -1) << "past 2 is ignored";
    hunt.SelectBall(2);
    EXPECT_TRUE(hunt.IsSlotActive(2));
    EXPECT_FALSE(hunt.IsSlotActive(1));
    EXPECT_EQ(hunt.GetBallItemCode(), 16146);
    hunt.SelectBall(-7);
    EXPECT_EQ(hunt.GetSelectedBall(), -1);
    EXPECT_EQ(hunt.GetBallItemCode(), 0);
}

// The dance asks for the hunter's skills: the tool of the selected ball (0..2) and the strikes
// and heal of the hunting cards worn (3..5); a slot the lists left empty, either way, gives none.
TEST_F(MonsterHuntTest, TheSkillsAreTheSelectedBallAndTheCardsWorn) {
    EXPECT_EQ(hunt.GetExtraSlots()[0], ITEM_CODE_EMPTY);
    struct Case {
        int32_t                ball;
        std::array<int32_t, 3> cards;
        std::array<bool, 6>    skills;
    };
    const Case cases[] = {
        {-1, {ITEM_CODE_EMPTY, ITEM_CODE_EMPTY, ITEM_CODE_EMPTY}, {}},
        {1, {0, 0, 101030}, {false, true, false, false, false, true}},
        {2, {101028, 101029, 0}, {false, false, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ball);
        hunt.SelectBall(c.ball);
        hunt.wornHuntItems = c.cards;
        for (int32_t skill = 0; skill < 6; ++skill) {
            EXPECT_EQ(hunt.SkillTest(skill), c.skills[static_cast<size_t>(skill)]) << skill;
        }
        EXPECT_FALSE(hunt.SkillTest(6));
        EXPECT_EQ(hunt.IsHuntCardOpen(2), c.skills[5]) << "the room shows the same cards";
    }
    hunt.ClearExtraSlots();
    EXPECT_FALSE(hunt.SkillTest(3));
}

TEST_F(MonsterHuntTest, HunterTitlesAndTheirRanges) {
    struct Case {
        int32_t     points;
        const char* title;
        int32_t     low, high;
    };
    const Case cases[] = {{239, "", 0, 240},
                          {240, "见习火枪手", 240, 960},
                          {960, "初级狩猎者", 960, 3600},
                          {3600, "雇佣猎头", 3600, 11400},
                          {32399, "职业赏金猎人", 11400, 32400},
                          {32400, "王牌赏金猎人", -5, -6}};
    for (const Case& c : cases) {
        int32_t low = -5, high = -6;
        CMonsterHuntMgr::GetHuntPointRange(c.points, &low, &high);
        EXPECT_EQ(CMonsterHuntMgr::GetHunterTitle(c.points), Gbk(c.title)) << c.points;
        EXPECT_EQ(low, c.low) << c.points;
        EXPECT_EQ(high, c.high) << c.points;
    }
}

TEST_F(MonsterHuntTest, CountersAndPetHelpers) {
    const CMonsterInfo& rabbit = *hunt.GetMonsterBook()->GetMonsterInfo(7);
    EXPECT_EQ(rabbit.GetFactor(), 1.5f);
    EXPECT_EQ(rabbit.GetGrade(), 1);
    SongRecord song{};
    song.SetNumber(20417);
    song.Set<uint32_t>(460 + 4 * 1, 400);  // the grade's value
    const SongList songs{&song};
    const auto     counter = rabbit.MakeSongCounter(417, 2, songs);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetInitial(), 40);
    EXPECT_EQ(rabbit.MakeSongCounter(418, 2, songs), nullptr);
    EXPECT_EQ(rabbit.MakeCounter(0), nullptr);
    const auto plain = rabbit.MakeCounter(5);
    plain->SetCurrent(6);
    EXPECT_EQ(plain->GetCurrent(), 5);
    plain->SetCurrent(2);
    EXPECT_EQ(plain->GetCurrent(), 2);

    EXPECT_EQ(CMonsterHuntMgr::GetMonsterMotionFile(25, 1000150), "1000150_beatk.mot");
    EXPECT_EQ(CMonsterHuntMgr::GetMonsterMotionFile(1, 1000150), "1000150_");
    const auto pet = hunt.GetMonsterBook()->GetMonsterInfo(6)->MakePetRecord();
    EXPECT_EQ(pet->kind, 1000150);
    EXPECT_EQ(pet->isMonster, 1);
    CMonsterHuntMgr::PrepareMonsterPet(pet.get());
    EXPECT_EQ(pet->baseItems[1], 1051041);
    EXPECT_EQ(pet->baseItems[0], ITEM_CODE_EMPTY);
}

TEST_F(MonsterHuntTest, RepliesStoreTheirResultAndShowRefusals) {
    CPlayerInfoMgr players;
    CPlayerInfo    me;
    players.AddPlayer(me, true, true);
    hunt.SelectBall(1);
    MsgWriter equipped(MSG_HUNT_UPDATE);
    equipped.i32(0).i32(7);
    hunt.OnMsg(equipped.Get());
    EXPECT_EQ(hunt.GetBallCount(), 7);
    EXPECT_EQ(players.GetLocalPlayer()->huntBall, 101033);

    MsgWriter refused(MSG_HUNT_UPDATE);
    refused.i32(-3);
    hunt.OnMsg(refused.Get());
    MsgWriter tame(MSG_MONSTER_TAME_ACK);
    tame.i32(-7);
    hunt.OnMsg(tame.Get());
    MsgWriter odd(MSG_MONSTER_TAME_ACK);
    odd.i32(-9);
    hunt.OnMsg(odd.Get());
    EXPECT_EQ(hunt.GetLastResult(), -9);
    EXPECT_EQ(hunt.GetBallCount(), 7);
    MsgWriter shortAck(MSG_HUNT_UPDATE);
    shortAck.i32(0);
    hunt.OnMsg(shortAck.Get());
    EXPECT_EQ(hunt.GetLastResult(), -9) << "a short reply changes nothing";
    EXPECT_EQ(boxes, (std::vector<std::string>{Gbk("您没有狩猎球！"),
                                               Gbk("您的宠物亲密度不足，无法驯服！")}));

    hunt.SendEquipBall();
    CMonsterHuntMgr::SendTameNamed(6, "Ele");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first.GetID(), MSG_CATCH_BALL_CHOICE);
    EXPECT_EQ(sent[0].second, 0);
    EXPECT_EQ(sent[1].first.GetID(), MSG_MONSTER_TAME);
    EXPECT_EQ(sent[1].second, 1);
}

}  // namespace
