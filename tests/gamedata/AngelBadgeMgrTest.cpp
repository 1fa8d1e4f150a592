// Angel certification: the tasks each step builds from the table, the conditions tested against
// the step's row, and whether the local player may ask for the next step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/GameEffect.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"

namespace {

std::vector<uint8_t> Kinds(IAngelBadgeTaskGroup& group) {
    std::vector<uint8_t> kinds;
    for (const IAngelBadgeTask* task : group.GetTasks()) {
        kinds.push_back(task->GetKind());
    }
    return kinds;
}

TEST(AngelBadgeMgr, EachStepBuildsItsTasksFromTheTable) {
    CAngelBadgeMgr angels;
    EXPECT_EQ(g_pAngelBadgeMgr, &angels);
    struct Case {
        uint8_t              step;
        std::vector<uint8_t> kinds;
    };
    const Case cases[] = {{0, {}},        {1, {9}},     {3, {9, 1}}, {7, {9, 1, 5}}, {8, {9, 1, 7}},
                          {9, {9, 1, 5}}, {10, {9, 1}}, {11, {}},    {255, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(Kinds(*angels.StartStep(c.step)), c.kinds) << int(c.step);
    }

    IAngelBadgeTaskGroup& seven = *angels.StartStep(7);
    EXPECT_EQ(seven.GetName(), Gbk("御天使"));
    EXPECT_EQ(seven.GetSongLevel(), 9);
    const auto& tasks = seven.GetTasks();
    EXPECT_EQ(tasks[0]->GetText(), Gbk("RANDOM9级歌曲，游戏中需ALL COMBO"));
    EXPECT_EQ(tasks[0]->IsEndOnly(), 1);
    EXPECT_EQ(tasks[1]->GetText(), Gbk("游戏得分不少于25000"));
    EXPECT_EQ(tasks[2]->GetText(), Gbk("游戏中至少10 COOL和-1 BAD"));
    EXPECT_EQ(tasks[2]->IsEndOnly(), 0);
    EXPECT_EQ(angels.StartStep(8)->GetTasks()[2]->IsEndOnly(), 1);
    EXPECT_EQ(angels.StartStep(4)->GetTasks()[0]->GetText(),
              Gbk("RANDOM8级歌曲，游戏中需300 COMBO"));

    // Hit rate has no condition; a kind outside the table gives nothing.
    for (uint8_t kind : {0, 2, 8, 10}) {
        EXPECT_EQ(angels.GetTaskGroup()->CreateTask(kind), nullptr) << int(kind);
    }
    angels.EndStep();
    EXPECT_EQ(angels.GetTaskGroup(), nullptr);
}

TEST(AngelBadgeMgr, ConditionsAreTestedAgainstTheStepsRow) {
    CAngelBadgeMgr angels;
    struct Case {
        uint8_t step, kind;
        int32_t value, second;
        bool    met;
    };
    const Case cases[] = {
        {7, 5, 10, 0, true},  // the BAD part of step 7 always holds
        {7, 5, 9, 0, false},        {9, 5, 2, 1, false},     {9, 5, 2, 2, true},
        {8, 7, 0, 0, true},         {8, 7, 1, 0, false},  // exactly 0 MISS
        {10, 9, 999, 0, true},      {10, 9, 998, 0, false},  {4, 9, 300, 0, true},
        {4, 9, 299, 0, false},      {3, 1, 18500, 0, true},  {3, 1, 18499, 0, false},
        {3, 8, 10000, 0, false},                              // no hit-rate condition
        {11, 1, 1 << 30, 0, false}, {200, 9, 999, 0, false},  // past the table
    };
    for (const Case& c : cases) {
        angels.StartStep(c.step);
        EXPECT_EQ(angels.TestCondition(c.kind, c.value, c.second), c.met)
            << int(c.step) << " kind " << int(c.kind) << " " << c.value;
    }
}

TEST(AngelBadgeMgr, TheNextStepNeedsItsTp) {
    CAngelBadgeMgr angels;
    EXPECT_FALSE(angels.CanCertifyNextStep()) << "no local player";
    CPlayerInfoMgr players;
    CPlayerInfo    me;
    players.AddPlayer(me, true, true);
    CPlayerInfo& local = *players.GetLocalPlayer();
    struct Case {
        uint8_t  rank;
        uint32_t tp;
        bool     can;
    };
    const Case cases[] = {{0, 20, true},
                          {0, 19, false},
                          {6, 11520, true},
                          {6, 11519, false},
                          {9, 28800, true},
                          {10, 0xFFFFFFFFu, false},
                          {11, 0xFFFFFFFFu, false},
                          {255, 0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        local.angelLevel  = c.rank;
        local.angelPoints = c.tp;
        EXPECT_EQ(angels.CanCertifyNextStep(), c.can) << int(c.rank) << " " << c.tp;
    }
}

TEST(AngelBadgeMgr, SmallBadgesNeedRanksOneToTen) {
    CAngelBadgeMgr angels;
    // Without pictures there is no badge, whatever the rank.
    for (uint8_t rank : {0, 1, 10, 11}) {
        EXPECT_EQ(angels.GetSmallBadge(rank), nullptr) << int(rank);
    }
}

// What a task asks of the effect the program's maker gives it.
struct RecordedEffect : IGameEffect {
    int32_t Create(int32_t number, int32_t kind, int32_t pass, int32_t ownCamera,
                   const Matrix* view, const Matrix* projection, const void* owner) override {
        created.push_back(
            {number, kind, pass, ownCamera, view != nullptr && projection != nullptr, owner});
        return 1;
    }
    int32_t SetTransform(const Vec3& p, const Vec3& r, const Vec3& s) override {
        position = p;
        rotation = r;
        scale    = s;
        return 1;
    }
    struct Call {
        int32_t     number, kind, pass, ownCamera;
        bool        camera;
        const void* owner;
    };
    std::vector<Call> created;
    Vec3              position{}, rotation{-1, -1, -1}, scale{};
};

TEST(AngelBadgeMgr, APassShowsEffect124OverItsMarkOnTheTasksOwnEffect) {
    CAngelBadgeMgr   angels;
    IAngelBadgeTask& task = *angels.StartStep(9)->GetTasks()[0];
    task.ShowPassEffect(0);  // no maker: nothing to show on, and no fault
    EXPECT_EQ(static_cast<CAngelBadgeTask&>(task).GetEffect(), nullptr);

    std::vector<RecordedEffect*> made;
    GameLinks                    links;
    links.makeEffect = [&made]() -> std::unique_ptr<IGameEffect> {
        auto effect = std::make_unique<RecordedEffect>();
        made.push_back(effect.get());
        return effect;
    };
    SetGameLinks(std::move(links));
    struct Unlink {
        ~Unlink() { SetGameLinks({}); }
    } unlink;
    const struct {
        int32_t row;
        float   y;
    } rows[] = {{0, 108}, {1, 50}, {2, 20}, {5, 20}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        task.ShowPassEffect(r.row);
        ASSERT_EQ(made.size(), 1u) << "one effect a task, made on its first pass";
        const RecordedEffect& effect = *made[0];
        ASSERT_FALSE(effect.created.empty());
        const RecordedEffect::Call& call = effect.created.back();
        EXPECT_EQ(call.number, CAngelBadgeTask::EFFECT_PASS);
        EXPECT_EQ(call.kind, 2);
        EXPECT_EQ(call.pass, 0);
        EXPECT_EQ(call.ownCamera, 1);
        EXPECT_TRUE(call.camera);
        EXPECT_EQ(call.owner, &task);
        EXPECT_EQ(effect.position.x, 430.0f);
        EXPECT_EQ(effect.position.y, r.y);
        EXPECT_EQ(effect.position.z, 0.0f);
        EXPECT_EQ(effect.rotation.y, 0.0f);
        EXPECT_EQ(effect.scale.x, 100.0f);
        EXPECT_EQ(effect.scale.z, 100.0f);
    }
    angels.StartStep(9)->GetTasks()[1]->ShowPassEffect(1);
    EXPECT_EQ(made.size(), 2u) << "another task, its own effect";
}

}  // namespace
