#include "gamedata/player/PlayerInfoMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "CapturedLinks.h"
#include "GbkBytes.h"
#include "MsgWriter.h"
#include "ProfileMsg.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseTaskTable.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/pet/PartnerMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

CPlayerInfo Named(const std::string& nickname, int32_t sortKey = 0) {
    CPlayerInfo record;
    SetText(record.nickname, nickname);
    record.sortKey = sortKey;
    return record;
}

std::vector<std::string> Order(CPlayerInfoMgr& mgr) {
    std::vector<std::string> names;
    CPlayerInfoMgr::Iterator it;
    for (CPlayerInfo* p = mgr.First(it); p != nullptr; p = mgr.Next(it)) {
        names.emplace_back(TextOf(p->nickname));
    }
    return names;
}

TEST(PlayerInfoMgr, NicknamesFoldAsciiLettersOnly) {
    CPlayerInfoMgr mgr;
    mgr.AddPlayer(Named("abc"), false, false);
    EXPECT_NE(mgr.FindPlayer("ABC"), nullptr);
    CPlayerInfo update = Named("Abc");
    update.level       = 7;
    mgr.AddPlayer(update, false, false);
    EXPECT_EQ(mgr.CountKnownPlayers(), 1u);
    EXPECT_EQ(mgr.FindPlayer("aBC")->level, 7);

    // A trail byte that happens to be an ASCII letter is part of its character.
    const std::string upper =
        "\x81"
        "A";
    const std::string lower =
        "\x81"
        "a";
    mgr.AddPlayer(Named(upper), false, false);
    EXPECT_NE(mgr.FindPlayer(upper), nullptr);
    EXPECT_EQ(mgr.FindPlayer(lower), nullptr);
    EXPECT_TRUE(SameNickname("x" + upper, "X" + upper));
    EXPECT_FALSE(SameNickname("ab", "abc"));

    mgr.RemovePlayer("ABC");
    EXPECT_EQ(mgr.FindPlayer("abc"), nullptr);
    mgr.RemovePlayer("nobody");
    EXPECT_EQ(mgr.CountKnownPlayers(), 1u);
}

TEST(PlayerInfoMgr, StableSortKeepsLocalAndPartnerFirstAndAddresses) {
    CPlayerInfoMgr mgr;
    CPlayerInfo    local = Named("me", 0);
    mgr.AddPlayer(local, true, true);
    mgr.AddPlayer(Named("five", 5), false, false);
    mgr.AddPlayer(Named("nineA", 9), false, false);
    mgr.AddPlayer(Named("nineB", 9), false, false);
    mgr.AddPlayer(Named("one", 1), false, false);
    CPlayerInfo* const me    = mgr.GetLocalPlayer();
    CPlayerInfo* const nineB = mgr.FindPlayer("nineB");

    mgr.SortKnownPlayers();
    EXPECT_EQ(Order(mgr), (std::vector<std::string>{"me", "nineA", "nineB", "five", "one"}));
    EXPECT_EQ(mgr.GetLocalPlayer(), me);
    EXPECT_EQ(mgr.FindPlayer("nineB"), nineB);

    SetText(me->partnerName, "ONE");
    mgr.SortKnownPlayers();
    EXPECT_EQ(Order(mgr), (std::vector<std::string>{"me", "one", "nineA", "nineB", "five"}));

    // Without a local record the whole list is sorted.
    mgr.RemovePlayer("me");
    EXPECT_EQ(mgr.GetLocalPlayer(), nullptr);
    mgr.SortKnownPlayers();
    EXPECT_EQ(Order(mgr), (std::vector<std::string>{"nineA", "nineB", "five", "one"}));
}

TEST(PlayerInfoMgr, LoverAndHighlightedPlayersStandBehindTheLocalPlayer) {
    CPlayerInfoMgr mgr;
    CPlayerInfo    local = Named("me");
    SetText(local.loverName, "love");
    mgr.AddPlayer(local, true, true);
    mgr.AddPlayer(Named("a"), false, false);
    mgr.AddPlayer(Named("b"), false, false);
    CPlayerInfo* const b = mgr.FindPlayer("b");

    CPlayerInfo lover = Named("love");
    lover.inChannel   = 1;
    mgr.AddPlayer(lover, false, false);
    EXPECT_EQ(Order(mgr), (std::vector<std::string>{"me", "love", "a", "b"}));

    CPlayerInfo onMat = Named("b");
    onMat.inputDevice = INPUT_DEVICE_MAT;
    onMat.level       = 30;
    mgr.AddPlayer(onMat, false, false);
    EXPECT_EQ(Order(mgr), (std::vector<std::string>{"me", "love", "b", "a"}));
    EXPECT_EQ(mgr.FindPlayer("b"), b);
    EXPECT_EQ(b->level, 30);

    // Keep moves the record to the front and takes the whole record.
    CPlayerInfo kept = Named("a");
    kept.gMoney      = 99;
    mgr.AddPlayer(kept, false, true);
    EXPECT_EQ(Order(mgr).front(), "a");
    EXPECT_EQ(mgr.FindPlayer("a")->gMoney, 99);
    EXPECT_EQ(mgr.GetLocalPlayer(), mgr.FindPlayer("me"));
}

// --- the profile --------------------------------------------------------------------------------

class PlayerProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDressTables();
        LoadDressTableText(
            "17380 wing_woman_chibang.x\n"
            "21000 star_man_starface.x\n"
            "22000 cape_woman_one.x\n"
            "23000 stamp_man_lingdang.x\n"
            "15100 glow_man_coat.x\n"
            "24000 odd_man_set.x\n");
    }
    void TearDown() override { ClearDressTables(); }

    CapturedLinks  links;
    CPlayerInfoMgr mgr;
    CVevivStarData stars;
    CFamilyMgr     family;
    CPartnerMgr    partner;
};

TEST_F(PlayerProfileTest, AFullProfileFillsTheLocalRecordAndAsksForWhatFollows) {
    family.GetMembers().push_back({"old member", 0});
    ProfileFields fields;
    fields.worn   = {21000, 22000, 17380, 15100, 31337};
    fields.family = "Crew";
    fields.pets = {{1, "Rex", 1000003, 0, 2}, {2, "Tom", 1000009, 1, 3}, {3, "Kit", 1000010, 0, 1}};
    fields.babyId      = 88;
    fields.teamId      = 5;
    fields.extras      = {{7, 3}, {9, 9}};
    fields.puzzleCount = 30;
    MsgWriter profile  = Profile(fields);
    mgr.OnMsg(profile.Get());

    ASSERT_EQ(mgr.CountKnownPlayers(), 1u);
    CPlayerInfo* const local = mgr.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(mgr.GetPlayerId(), 4321);
    EXPECT_EQ(TextOf(local->idText), "4321");
    EXPECT_EQ(local->isRemote, 0);
    EXPECT_EQ(local->level, 2);
    EXPECT_EQ(local->ringKindCopy, 3);
    EXPECT_EQ(TextOf(local->partnerName), "Friend");
    EXPECT_EQ(local->gMoney, 5000);
    EXPECT_EQ(local->mMoney, 600);
    EXPECT_EQ(local->level100, 2);
    // Worn: star face to the hair slot, one-piece to the coat slot (the coat that comes later
    // replaces it), wings to slot 8, a code no table knows nowhere.
    EXPECT_EQ(local->worn[WORN_HAIR], 21000);
    EXPECT_EQ(local->worn[WORN_COAT], 15100);
    EXPECT_EQ(local->worn[WORN_WINGS], 17380);
    EXPECT_EQ(local->specialFlags[0], 1);
    EXPECT_EQ(local->specialFlags[9], 1);
    EXPECT_EQ(local->baseParts[WORN_HAIR], 810001);
    EXPECT_EQ(local->baseParts[WORN_SHOES], 850001);
    // Face and hand prop are not sent: the defaults fill them.
    EXPECT_EQ(local->baseParts[WORN_FACE], 900001);
    EXPECT_EQ(local->worn[WORN_HAND_PROP], 900005);
    EXPECT_EQ(local->familyId, 777);
    EXPECT_EQ(local->familyRole, 255);
    EXPECT_EQ(TextOf(local->familyText), "family text");
    ASSERT_EQ(local->CountPets(), 3u);
    EXPECT_EQ(local->GetCarriedPet(), local->GetPet(1));
    EXPECT_EQ(local->maxPetLevel, 3);
    EXPECT_EQ(local->GetPet(0)->items[9], 600002);  // third on the wire
    EXPECT_EQ(local->GetPet(0)->items[12], 600012);
    ASSERT_NE(local->GetBaby(), nullptr);
    EXPECT_EQ(local->GetBaby()->babyId, 88);
    EXPECT_EQ(local->GetBaby()->kind, 1100001);
    EXPECT_EQ(local->titleByte, 181);
    EXPECT_EQ(local->state2, 2);
    EXPECT_EQ(local->state1, 1);
    EXPECT_EQ(local->extraValues[2], 7);
    EXPECT_EQ(local->extraValues[0], -1);
    EXPECT_EQ(local->hasExtraValues, 1);
    EXPECT_EQ(local->puzzleCount, 30);
    EXPECT_EQ(local->info33, 33);

    const CPartnerTeamInfo& team = *partner.GetMyTeam();
    EXPECT_EQ(team.teamId, 5);
    EXPECT_EQ(TextOf(team.captain), "Dancer");
    EXPECT_EQ(TextOf(team.member), "Mate");
    EXPECT_TRUE(family.GetMembers().empty());

    EXPECT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_BADGE_REQUEST, MSG_STAR_LIST_REQUEST,
                                                      MSG_FAMILY_BY_NAME, MSG_FAMILY_MEMBERS}));
    EXPECT_EQ(links.sent[0].body, (std::vector<uint8_t>{'D', 'a', 'n', 'c', 'e', 'r', 0}));
    EXPECT_EQ(links.sent[2].flag, 1);
    EXPECT_EQ(links.sent[3].body, (std::vector<uint8_t>{0x09, 0x03, 0, 0}));
    EXPECT_EQ(links.logins, 1);

    // A second profile without family, pets past its count or baby: nothing more is asked,
    // the record stays where it is and what the profile no longer lists is gone.
    links.sent.clear();
    ProfileFields second;
    second.pets     = {{4, "Ace", 1000003, 0, 1}};
    MsgWriter again = Profile(second);
    mgr.OnMsg(again.Get());
    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(mgr.CountKnownPlayers(), 1u);
    EXPECT_EQ(mgr.GetLocalPlayer(), local);
    EXPECT_EQ(local->CountPets(), 1u);
    EXPECT_EQ(local->GetPet(0)->petId, 4);
    EXPECT_EQ(local->GetCarriedPet(), nullptr);
    EXPECT_EQ(local->GetBaby(), nullptr);
    EXPECT_EQ(links.logins, 1);
}

TEST_F(PlayerProfileTest, AFailedOrShortProfileChangesNothing) {
    ProfileFields failed;
    failed.result     = 1;
    MsgWriter refused = Profile(failed);
    mgr.OnMsg(refused.Get());
    EXPECT_EQ(mgr.GetPlayerId(), 0);
    EXPECT_EQ(mgr.CountKnownPlayers(), 0u);

    ProfileFields whole;
    whole.pets        = {{1, "Rex", 1000003, 1, 2}};
    whole.babyId      = 5;
    const MsgWriter w = Profile(whole);
    for (const size_t cut : {size_t{1}, size_t{4}, size_t{40}, size_t{200}}) {
        SCOPED_TRACE(cut);
        CMsg msg = w.Truncated(cut);
        mgr.OnMsg(msg);
        EXPECT_EQ(mgr.GetPlayerId(), 0);
        EXPECT_EQ(mgr.CountKnownPlayers(), 0u);
        EXPECT_TRUE(links.sent.empty());
    }

    // A worn count far past the bytes left is refused before any is read.
    MsgWriter huge(MSG_PLAYER_INFO);
    huge.i32(0).i32(1).str("X").u8(1).u8(0).str("").u8(0).str("").i32(0).u8(1).i32(0);
    huge.i32(0).i32(0).i32(0).i32(0).u8(0).u8(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    huge.i16(0).i16(0).i32(0).u8(0).u8(0).i32(0).u8(0).i32(0).i32(0).i32(0).i32(0);
    huge.i32(0x7fffffff).i32(15100).i32(15100);
    mgr.OnMsg(huge.Get());
    EXPECT_EQ(mgr.CountKnownPlayers(), 0u);
}

TEST_F(PlayerProfileTest, MoreThanSixteenPetsKeepsSixteenAndStaysInStep) {
    ProfileFields fields;
    for (int32_t i = 0; i < 18; ++i) {
        fields.pets.push_back({i, "p", 1000003, static_cast<uint8_t>(i == 17 ? 1 : 0), 1});
    }
    fields.babyId      = 9;
    fields.puzzleCount = 12;
    MsgWriter profile  = Profile(fields);
    mgr.OnMsg(profile.Get());
    CPlayerInfo* const local = mgr.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->CountPets(), 16u);
    EXPECT_EQ(local->GetCarriedPet(), nullptr);  // the current one was past the sixteenth
    EXPECT_EQ(local->puzzleCount, 12);
    ASSERT_NE(local->GetBaby(), nullptr);
}

// The profile's device byte is the one the local record plays with; a byte that is neither
// device plays on the keyboard rather than filtering every key away.
TEST_F(PlayerProfileTest, TheProfileSetsTheDeviceTheLocalPlayerPlaysWith) {
    const struct {
        uint8_t wire, device;
    } cases[] = {{0, INPUT_DEVICE_MAT}, {1, INPUT_DEVICE_KEYBOARD}, {7, INPUT_DEVICE_KEYBOARD}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wire));
        mgr.Clear();
        ProfileFields fields;
        fields.device     = c.wire;
        MsgWriter profile = Profile(fields);
        mgr.OnMsg(profile.Get());
        ASSERT_NE(mgr.GetLocalPlayer(), nullptr);
        EXPECT_EQ(mgr.GetLocalPlayer()->inputDevice, c.device);
    }
}

// --- channel users, friends, blacklist ---------------------------------------------------------

MsgWriter ChannelUsers(std::initializer_list<std::pair<std::string, int32_t>> users) {
    MsgWriter w(MSG_CHANNEL_USERS);
    w.i32(static_cast<int32_t>(users.size())).u8(0);
    for (const auto& [name, key] : users) {
        w.str(name).i16(12).u8(1).u8(0).u8(7).i32(100000).u8(3).u8(1).i32(55).i32(key);
    }
    return w;
}

// A state that clears the players sends the profile request first, but a channel list asked
// for before the clear can still be on its way and be read between the clear and the profile.
TEST_F(PlayerProfileTest, TheProfileMakesTheLocalPlayerWhicheverListCameFirst) {
    struct Arrival {
        const char* what;
        bool        usersFirst;
    };
    for (const Arrival arrival :
         {Arrival{"profile, then users", false}, Arrival{"users, then profile", true}}) {
        SCOPED_TRACE(arrival.what);
        mgr.AddPlayer(Named("Dancer"), true, true);
        mgr.Clear();
        links.sent.clear();
        MsgWriter users   = ChannelUsers({{"Other", 9}, {"Dancer", 40}});
        MsgWriter profile = Profile(ProfileFields{});
        if (arrival.usersFirst) {
            mgr.OnMsg(users.Get());
            mgr.OnMsg(profile.Get());
        } else {
            mgr.OnMsg(profile.Get());
            mgr.OnMsg(users.Get());
        }

        const CPlayerInfo* const local = mgr.GetLocalPlayer();
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local, mgr.FindPlayer("Dancer"));
        EXPECT_EQ(Order(mgr), (std::vector<std::string>{"Dancer", "Other"}));
        EXPECT_EQ(local->isRemote, 0);
        EXPECT_EQ(local->gMoney, 5000);  // from the profile
        EXPECT_EQ(local->sortKey, 40);   // from the channel list
        EXPECT_EQ(local->inChannel, 1);
        const std::vector<uint16_t> sent = links.SentIds();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), MSG_STAR_LIST_REQUEST), 1);
    }
}

TEST(PlayerInfoMgrLists, ChannelUsersFriendsAndBlacklist) {
    CapturedLinks  links;
    CPlayerInfoMgr mgr;
    mgr.AddPlayer(Named("known"), false, false);

    MsgWriter users = ChannelUsers({{"KNOWN", 40}, {"new", 20}});
    mgr.OnMsg(users.Get());
    const CPlayerInfo* const known = mgr.FindPlayer("known");
    EXPECT_EQ(known->sortKey, 40);
    EXPECT_EQ(known->level, 12);
    EXPECT_EQ(known->inChannel, 1);
    EXPECT_EQ(known->inputDevice, INPUT_DEVICE_KEYBOARD);  // a known record keeps these two
    EXPECT_EQ(known->channelValue, 0);
    const CPlayerInfo* const added = mgr.FindPlayer("new");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->channelValue, 55);
    EXPECT_EQ(added->useSlots[1].code, 100000);
    EXPECT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_BADGE_REQUEST});

    struct Step {
        const char* what;
        MsgWriter   msg;
        const char* nickname;
        uint8_t     isFriend;
        uint8_t     isBlacklisted;
    };
    Step steps[] = {
        {"friend list", MsgWriter(MSG_FRIEND_LIST), "pal", 1, 0},
        {"friend removed", MsgWriter(MSG_FRIEND_REMOVED), "pal", 0, 0},
        {"friend added", MsgWriter(MSG_FRIEND_ADDED), "pal", 1, 0},
        {"blacklist", MsgWriter(MSG_BLACKLIST), "PAL", 0, 1},
        {"blacklist removed", MsgWriter(MSG_BLACKLIST_REMOVED), "pal", 0, 0},
        {"blacklist added", MsgWriter(MSG_BLACKLIST_ADDED), "foe", 0, 1},
        {"failed friend add", MsgWriter(MSG_FRIEND_ADDED), "foe", 0, 1},
    };
    steps[0].msg.i32(0).i32(1).str("pal").u8(3).u8(1).i32(70);
    steps[1].msg.str("pal").i32(0);
    steps[2].msg.str("pal").i32(0);
    steps[3].msg.i32(0).i32(1).str("PAL");
    steps[4].msg.str("pal").i32(0);
    steps[5].msg.i32(0).str("foe");
    steps[6].msg.str("foe").i32(2);
    for (Step& step : steps) {
        SCOPED_TRACE(step.what);
        mgr.OnMsg(step.msg.Get());
        const CPlayerInfo* const record = mgr.FindPlayer(step.nickname);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->isFriend, step.isFriend);
        EXPECT_EQ(record->isBlacklisted, step.isBlacklisted);
    }
    EXPECT_EQ(mgr.FindPlayer("pal")->sortKey, 70);
    EXPECT_EQ(mgr.m_friendsAdded, 1u) << "the level tasks count the friends added, not the failed";

    MsgWriter partnerRefused(MSG_BLACKLIST_ADDED);
    partnerRefused.i32(-1);
    mgr.OnMsg(partnerRefused.Get());
    ASSERT_EQ(links.boxes.size(), 1u);
    EXPECT_EQ(links.boxes[0], "1:" + Gbk("对不起，无法将结婚伴侣加入黑名单！"));

    // Lists whose counts cannot fit change nothing.
    const size_t before = mgr.CountKnownPlayers();
    MsgWriter    lying(MSG_FRIEND_LIST);
    lying.i32(0).i32(1000).str("x").u8(0).u8(0).i32(0);
    mgr.OnMsg(lying.Get());
    MsgWriter shortUsers = ChannelUsers({{"late", 1}});
    CMsg      cut        = shortUsers.Truncated(2);
    mgr.OnMsg(cut);
    EXPECT_EQ(mgr.CountKnownPlayers(), before);
}

// A whole friend list or blacklist of `count` names from `first` on: "f12" or "b12".
MsgWriter NamedList(uint16_t id, int32_t first, int32_t count) {
    MsgWriter w(id);
    w.i32(0).i32(count);
    for (int32_t i = first; i < first + count; ++i) {
        w.str((id == MSG_FRIEND_LIST ? "f" : "b") + std::to_string(i));
        if (id == MSG_FRIEND_LIST) {
            w.u8(0).u8(0).i32(i);
        }
    }
    return w;
}

size_t CountFlagged(CPlayerInfoMgr& mgr, uint8_t CPlayerInfo::*flag) {
    size_t                   count = 0;
    CPlayerInfoMgr::Iterator it;
    for (CPlayerInfo* p = mgr.First(it); p != nullptr; p = mgr.Next(it)) {
        count += (*p).*flag != 0 ? 1 : 0;
    }
    return count;
}

// Each list replaces the one before; past its limit a list keeps its first names and refuses
// the rest, and so do additions one by one. Those a later list leaves out are strangers again,
// forgotten by age, so lists of new names keep the known players within the limits.
TEST(PlayerInfoMgrLists, FriendListsAndBlacklistsReplaceOneAnotherWithinTheirLimit) {
    const struct {
        const char* what;
        uint16_t    list, added;
        size_t      limit;
        uint8_t CPlayerInfo::*flag;
        const char*           prefix;
    } kinds[] = {
        {"friends", MSG_FRIEND_LIST, MSG_FRIEND_ADDED, CPlayerInfoMgr::FRIEND_LIMIT,
         &CPlayerInfo::isFriend, "f"},
        {"blacklist", MSG_BLACKLIST, MSG_BLACKLIST_ADDED, CPlayerInfoMgr::BLACKLIST_LIMIT,
         &CPlayerInfo::isBlacklisted, "b"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        CapturedLinks  links;
        CPlayerInfoMgr mgr;
        CPlayerInfo    local = Named("me");
        SetText(local.loverName, "love");
        mgr.AddPlayer(local, true, true);
        mgr.AddPlayer(Named("love"), false, false);
        const int32_t limit = static_cast<int32_t>(kind.limit);
        const int32_t lists = 8;
        for (int32_t list = 0; list < lists; ++list) {
            mgr.OnMsg(NamedList(kind.list, list * (limit + 500), limit + 500).Get());
            ASSERT_EQ(CountFlagged(mgr, kind.flag), kind.limit) << "list " << list;
        }
        const int32_t last = (lists - 1) * (limit + 500);
        const auto    name = [&](int32_t n) { return kind.prefix + std::to_string(n); };
        ASSERT_NE(mgr.FindPlayer(name(last)), nullptr);
        EXPECT_NE(mgr.FindPlayer(name(last))->*kind.flag, 0) << "the first names are kept";
        EXPECT_EQ(mgr.FindPlayer(name(last + limit)), nullptr) << "those past the limit are not";
        EXPECT_EQ(mgr.FindPlayer(name(0)), nullptr) << "a former list's names are forgotten";
        EXPECT_LE(mgr.CountKnownPlayers(), CPlayerInfoMgr::KNOWN_PLAYER_LIMIT + kind.limit);
        EXPECT_EQ(mgr.GetLocalPlayer(), mgr.FindPlayer("me"));
        EXPECT_NE(mgr.FindPlayer("love"), nullptr);

        // A full list takes no addition; one name less, and the addition is kept.
        MsgWriter added(kind.added);
        if (kind.added == MSG_FRIEND_ADDED) {
            added.str("extra").i32(0);
        } else {
            added.i32(0).str("extra");
        }
        mgr.OnMsg(added.Get());
        EXPECT_EQ(mgr.FindPlayer("extra"), nullptr);
        mgr.OnMsg(NamedList(kind.list, 0, limit - 1).Get());
        mgr.OnMsg(added.Get());
        ASSERT_NE(mgr.FindPlayer("extra"), nullptr);
        EXPECT_NE(mgr.FindPlayer("extra")->*kind.flag, 0);
        EXPECT_EQ(mgr.FindPlayer(name(last))->*kind.flag, 0) << "no longer listed";
    }
}

// A blacklisted player stays known however many strangers come, so his block holds.
TEST(PlayerInfoMgrLists, BlacklistedPlayersAreKeptPastTheKnownPlayerLimit) {
    CapturedLinks  links;
    CPlayerInfoMgr mgr;
    mgr.OnMsg(NamedList(MSG_BLACKLIST, 0, 1).Get());
    for (int32_t list = 0; list < 6; ++list) {
        MsgWriter w(MSG_CHANNEL_USERS);
        w.i32(2000).u8(0);
        for (int32_t i = 0; i < 2000; ++i) {
            w.str("u" + std::to_string(list * 2000 + i)).i16(1).u8(0).u8(0).u8(0).i32(0);
            w.u8(0).u8(0).i32(0).i32(0);
        }
        mgr.OnMsg(w.Get());
    }
    EXPECT_LE(mgr.CountKnownPlayers(), CPlayerInfoMgr::KNOWN_PLAYER_LIMIT);
    ASSERT_NE(mgr.FindPlayer("b0"), nullptr);
    EXPECT_EQ(mgr.FindPlayer("b0")->isBlacklisted, 1);
}

// --- missions, house tasks, constellation, speakers, certificates ------------------------------

TEST(PlayerInfoMgrTasks, HouseTasksComeFromTheBuiltInRows) {
    CPlayerInfoMgr mgr;
    MsgWriter      tasks(MSG_HOUSE_TASKS);
    tasks.i32(501).i32(602).i32(706);
    mgr.OnMsg(tasks.Get());
    struct Expected {
        int32_t     code;
        uint8_t     group;
        const char* text;
    };
    const Expected expected[] = {
        {501, 5, "在爱的小屋中种植一盆苹果树"},
        {602, 6, "前往天使国度等待房间，并获得1次任意模式游戏胜利"},
        {706, 7, "前往所有四个小区爱的小屋房间，为他人的植物浇水1次"},
    };
    ASSERT_EQ(mgr.CountHouseTasks(), 3u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.code);
        const CCohabitTaskRecord* const task = mgr.FindHouseTask(e.code);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->type, e.group);
        EXPECT_EQ(task->text, IconvGbk(e.text));
        EXPECT_EQ(task->expReward, 100);
        EXPECT_EQ(task->gReward, 75);
        EXPECT_EQ(task->itemReward, -1);
        EXPECT_EQ(task->starKind, 255);
        EXPECT_EQ(task->state, 255);  // offered, as the task dialog reads it
    }
    EXPECT_EQ(mgr.m_houseTasksPending, 0);

    MsgWriter states(MSG_HOUSE_TASK_STATES);
    states.u8(2).i32(602).u8(1).i32(999).u8(1);
    mgr.OnMsg(states.Get());
    MsgWriter done(MSG_HOUSE_TASK_DONE_B);
    done.i32(706);
    mgr.OnMsg(done.Get());
    EXPECT_EQ(mgr.FindHouseTask(602)->state, 1);
    EXPECT_EQ(mgr.FindHouseTask(706)->state, 1);
    EXPECT_EQ(mgr.FindHouseTask(501)->state, 255);

    // Codes without a row are skipped; a locked list ignores the message.
    MsgWriter odd(MSG_HOUSE_TASKS);
    odd.i32(507).i32(805).i32(-601);
    mgr.OnMsg(odd.Get());
    EXPECT_EQ(mgr.CountHouseTasks(), 0u);
    mgr.m_houseTasksLocked = 1;
    mgr.OnMsg(tasks.Get());
    EXPECT_EQ(mgr.CountHouseTasks(), 0u);
}

TEST(PlayerInfoMgrTasks, AGuideTaskAmongTheDaysTasksStartsTheGuideChainThere) {
    CPlayerInfoMgr mgr;
    mgr.m_houseTaskMark = 0;
    MsgWriter guide(MSG_HOUSE_TASKS);
    guide.i32(501).i32(2).i32(602);
    mgr.OnMsg(guide.Get());
    EXPECT_EQ(mgr.m_houseTasksLocked, 1);
    EXPECT_EQ(mgr.m_houseTasksPending, 0);
    ASSERT_EQ(mgr.CountHouseTasks(), 1u) << "the day's tasks wait for the chain";
    const CCohabitTaskRecord* const task = mgr.FindHouseTask(2);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->type, 0);
    EXPECT_EQ(task->expReward, 150);
    EXPECT_EQ(task->state, kHouseTaskOffered);
    EXPECT_EQ(task->starKind, kHouseTaskStarNone) << "a guide task has no star";

    // While in the chain the day's tasks are not taken; task 4 is no guide task.
    MsgWriter days(MSG_HOUSE_TASKS);
    days.i32(501).i32(601).i32(701);
    mgr.OnMsg(days.Get());
    EXPECT_NE(mgr.FindHouseTask(2), nullptr);
    mgr.m_houseTasksLocked = 0;
    MsgWriter past(MSG_HOUSE_TASKS);
    past.i32(4).i32(0).i32(501);
    mgr.OnMsg(past.Get());
    EXPECT_EQ(mgr.m_houseTasksLocked, 0);
    EXPECT_NE(mgr.FindHouseTask(501), nullptr);
}

TEST(PlayerInfoMgrTasks, MissionRepliesTouchOnlyTheirOwnSlot) {
    CPlayerInfoMgr mgr;
    mgr.GetMissionSlot(2).code = 203;
    mgr.GetMissionSlot(4).code = 401;
    MsgWriter doneOther(MSG_MISSION_DONE);
    doneOther.i32(204);
    mgr.OnMsg(doneOther.Get());
    EXPECT_EQ(mgr.GetMissionSlot(2).progress, 0);
    MsgWriter done(MSG_MISSION_DONE);
    done.i32(203);
    mgr.OnMsg(done.Get());
    EXPECT_EQ(mgr.GetMissionSlot(2).progress, 1);

    MsgWriter states(MSG_MISSION_STATES);
    states.u8(3).i32(401).u8(9).i32(777).u8(1).i32(-5).u8(1);
    mgr.OnMsg(states.Get());
    EXPECT_EQ(mgr.GetMissionSlot(4).done, 1);
    EXPECT_EQ(mgr.GetMissionSlot(4).progress, 9);

    mgr.ResetMissionSlots();
    EXPECT_EQ(mgr.GetMissionSlot(2).code, -1);
}

TEST(PlayerInfoMgrTasks, ConstellationMarkNeedsTheLocalPlayer) {
    CPlayerInfoMgr mgr;
    MsgWriter      mark(MSG_CONSTELLATION_MARK);
    mark.i32(0).u8(6);
    mgr.OnMsg(mark.Get());
    EXPECT_EQ(mgr.CountKnownPlayers(), 0u);
    mgr.AddPlayer(Named("me"), true, true);
    mgr.OnMsg(mark.Get());
    EXPECT_EQ(mgr.GetLocalPlayer()->constellationMark, 6);
}

TEST(PlayerInfoMgrTasks, SpeakerAndConsumableUses) {
    CPlayerInfoMgr mgr;
    CChatSysMgr    chat;
    mgr.ConsumeSpeakerUse();  // no local player: nothing
    CPlayerInfo local         = Named("me");
    local.useSlots[3]         = {5, 100000};
    local.useSlots[2]         = {6, 100071};
    local.smallSpeakerCount   = 2;
    local.consumableCounts[2] = 1;
    mgr.AddPlayer(local, true, true);
    CPlayerInfo& me = *mgr.GetLocalPlayer();

    chat.SetSmallLoudspeakerFlag(0);  // the loudspeaker dialog chose the big one
    mgr.ConsumeSpeakerUse();
    EXPECT_EQ(me.smallSpeakerCount, 2);
    EXPECT_EQ(me.useSlots[2].code, ITEM_CODE_EMPTY);  // the consumable's last use
    chat.SetSmallLoudspeakerFlag(1);
    mgr.ConsumeSpeakerUse();
    mgr.ConsumeSpeakerUse();
    EXPECT_EQ(me.smallSpeakerCount, 0);
    EXPECT_EQ(me.useSlots[3].code, ITEM_CODE_EMPTY);
    EXPECT_EQ(me.useSlots[3].position, -1);
}

// The choice is the chat manager's: the big loudspeaker is used only while the small one is
// not chosen, and without a chat manager nothing is chosen.
TEST(PlayerInfoMgrTasks, TheChatManagersChoiceSaysWhichLoudspeakerIsUsed) {
    struct Case {
        bool    withChat;
        uint8_t smallChosen;
        int32_t smallLeft, bigLeft;
    };
    for (const Case c : {Case{false, 0, 3, 2}, Case{true, 0, 3, 2}, Case{true, 1, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << c.withChat << " " << int(c.smallChosen));
        for (const int32_t speaker : {100000, 100140}) {
            CPlayerInfoMgr               mgr;
            std::unique_ptr<CChatSysMgr> chat;
            if (c.withChat) {
                chat = std::make_unique<CChatSysMgr>();
                chat->SetSmallLoudspeakerFlag(c.smallChosen);
            }
            CPlayerInfo local       = Named("me");
            local.useSlots[3]       = {5, speaker};
            local.smallSpeakerCount = 3;
            local.bigSpeakerCount   = 3;
            mgr.AddPlayer(local, true, true);
            mgr.ConsumeSpeakerUse();
            const CPlayerInfo& me = *mgr.GetLocalPlayer();
            if (speaker == 100000) {
                EXPECT_EQ(me.smallSpeakerCount, c.smallLeft);
                EXPECT_EQ(me.bigSpeakerCount, 3);
            } else {
                EXPECT_EQ(me.bigSpeakerCount, c.bigLeft);
                EXPECT_EQ(me.smallSpeakerCount, 3);
            }
        }
    }
}

TEST(PlayerInfoMgrTasks, CertificateRequestsGoOnlyWhenAllowed) {
    CapturedLinks  links;
    CPlayerInfoMgr mgr;
    mgr.SendCertificateRequest();
    mgr.m_certificateText  = "her";
    mgr.m_certificateState = 2;
    mgr.SendCertificateRequest();
    mgr.m_certificateState = 1;
    mgr.SendCertificateRequest();
    mgr.SendCertificateNames("a", "");
    mgr.SendCertificateNames("a", "b");
    EXPECT_EQ(links.SentIds(),
              (std::vector<uint16_t>{MSG_CERTIFICATE_REQUEST, MSG_CERTIFICATE_NAMES}));
    EXPECT_EQ(links.sent[1].body, (std::vector<uint8_t>{'a', 0, 'b', 0}));
}

}  // namespace
