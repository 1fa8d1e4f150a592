// The motion library: the sample motion table, loading against the packs with missing files
// kept as null entries, random picks weighted by repeated names, the dance lists of a song,
// pet kind sets, antenna dolls, and the pet motion names with the special idle's clock.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "PackBuilder.h"
#include "avatar/BuiltInTables.h"
#include "avatar/MotionLib.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

MotionNameTable SampleTable() {
    std::string error;
    auto        table = MotionNameTable::Parse(ReadAvatarSource("motionlib.txt"), &error);
    // A fatal assertion cannot be used in a function that returns a value, so a failed parse is
    // recorded here and the caller carries on with an empty table.
    EXPECT_TRUE(table.has_value()) << error;
    return table.value_or(MotionNameTable{});
}

// Motions of the packs, each a distinct length so that a test can tell them apart.
class MotionLibTest : public ArchiveTest {
protected:
    // The order matters: the packs are built and started before LoadAll, which looks for the files
    // in them. Few of the table's motions are packed, so most entries stay null, and the tests
    // rely on that.
    void SetUp() override {
        CPackBuilder builder;
        float        length = 10;
        for (const char* path :
             {"Datas\\Motion\\mwaiting007.mot", "Datas\\Motion\\mwaiting004.mot",
              "Datas\\Motion\\mrest0078.mot", "Datas\\Motion\\mwaiting012.mot",
              "Datas\\Motion\\mwaiting011.mot", "Datas\\Motion\\tangguobangnan.mot",
              "Datas\\Motion\\wtianxian1_w1.mot", "Datas\\Motion\\wtianxian1_l1.mot",
              "Datas\\Motion\\wtianxian1_l2.mot", "Datas\\Motion\\mdance01.mot",
              "Datas\\Motion\\wdance01.mot", "Datas\\KXMotion\\m_kx01.mot",
              "Datas\\KXMotion\\w_kx01.mot", "Datas\\petmotion\\pwait001_all.mot",
              "Datas\\petmotion\\pwait001_tuzi.mot", "Datas\\petmotion\\003_3_run.mot"}) {
            // Lengths run from 10 to 25 in whole steps, so mwaiting007 is 10 and tangguobangnan is
            // 15. Whole numbers this small are exact in a float, which is what lets Named look
            // them up by equality.
            ASSERT_TRUE(builder.AddFile(path, MotionOfLength(length), EntryStore::Plain));
            m_lengths[length] = path;
            length += 1;
        }
        BuildAndStart(builder);
        m_lib.LoadAll(SampleTable());
    }
    void TearDown() override { m_lib.Release(); }

    // The file a motion came from, by its length.
    std::string Named(const CMotionResource* motion) const {
        // A missing motion reads "null", while one whose length matches no packed file reads
        // "unknown", so a failed comparison tells the two apart.
        if (motion == nullptr) {
            return "null";
        }
        const auto found = m_lengths.find(motion->GetLength());
        return found != m_lengths.end() ? found->second : "unknown";
    }

    // Members are destroyed in reverse order, so the library goes before the resource manager
    // declared ahead of it.
    CResourceMgr                 m_resources;
    CMotionLib                   m_lib;
    std::map<float, std::string> m_lengths;
};

TEST(MotionNameTableTest, TheSampleTableHoldsEveryCategoryAndRefusesDamagedOnes) {
    const MotionNameTable table = SampleTable();
    EXPECT_EQ(table.male[37].size(), 33u);
    EXPECT_EQ(table.female[37].size(), 32u);
    EXPECT_EQ(table.female[3].size(), 3u);
    EXPECT_EQ(table.male[36][0], "gui_nan");
    EXPECT_EQ(table.female[36][0], "gui_nv");
    EXPECT_EQ(table.female[97][0], "shrdanceg3");
    EXPECT_EQ(table.pet[10][7].back(), "pshop002_m_youxihou");
    EXPECT_EQ(table.baby[1][6][0], "bbdance80g_____");
    EXPECT_EQ(table.stems.at(1000234), "a li");

    // Each damaged text is the good sample cut short or with one line added, so that change alone
    // can be the cause of the refusal. The extra name for category 146 is well formed, which shows
    // that the parser also checks how many names there are.
    const std::string source = ReadAvatarSource("motionlib.txt");
    const struct {
        const char* name;
        std::string text;
    } damaged[] = {
        {"a category lost", source.substr(0, source.find("cat 146 m"))},
        {"a name more", source + "cat 146 w extra\n"},
        {"an unknown line", source + "dance 1 2\n"},
        {"a category out of range", source + "cat 147 m x\n"},
        {"a pet action out of range", source + "pet 0 8 x\n"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(MotionNameTable::Parse(c.text, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(MotionLibTest, MissingFilesKeepTheirEntriesSoCountsAndIndexesHold) {
    EXPECT_EQ(m_lib.GetMotionCount(37, true), 33u);
    EXPECT_EQ(m_lib.GetMotionCount(37, false), 32u);
    // Index 32 is the last of the 33 male entries. The female list has 32, so the same index is
    // past its end and gives null.
    EXPECT_EQ(Named(m_lib.GetMotion(37, 32, true)), "Datas\\Motion\\tangguobangnan.mot");
    EXPECT_EQ(m_lib.GetMotion(37, 32, false), nullptr);
    EXPECT_EQ(m_lib.GetMotionCount(6, true), 1u) << "mwalk0001 is not in the pack";
    // Starting at -1 proves that the call wrote the index. The category's one entry is drawn
    // although its file is missing, so a caller can receive a valid index together with a null
    // motion.
    int32_t index = -1;
    EXPECT_EQ(m_lib.GetRandomMotion(6, true, &index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(m_log.Holds("motions are missing from their packs"));
}

// The packs hold no motion table: the library loads the one built into the program, which is
// the sample text's.
TEST_F(MotionLibTest, TheProgramsOwnTableLoadsWithoutAFile) {
    const MotionNameTable& built  = BuiltInMotionNameTable();
    const MotionNameTable  sample = SampleTable();
    EXPECT_EQ(built.male, sample.male);
    EXPECT_EQ(built.female, sample.female);
    EXPECT_EQ(built.pet, sample.pet);
    EXPECT_EQ(built.baby, sample.baby);
    EXPECT_EQ(built.fairy, sample.fairy);
    EXPECT_EQ(built.stems, sample.stems);

    // The fixture's library lets go first, so what follows rests on the second library, loaded
    // without a table argument.
    m_lib.Release();
    CMotionLib lib;
    lib.LoadAll();
    // The counts include entries whose files are missing, so they must equal the name lists even
    // though few motions are packed.
    for (int32_t c = 0; c < MOTION_CATEGORIES; ++c) {
        EXPECT_EQ(lib.GetMotionCount(c, true), sample.male[c].size()) << c;
        EXPECT_EQ(lib.GetMotionCount(c, false), sample.female[c].size()) << c;
    }
    EXPECT_EQ(Named(lib.GetMotion(37, 32, true)), "Datas\\Motion\\tangguobangnan.mot");
    lib.Release();
}

TEST_F(MotionLibTest, ARepeatedNameIsPickedAsOftenAsItRepeats) {
    // A fixed seed makes the draws repeatable. With three of twelve entries naming mwaiting004,
    // about 3000 of the 12000 draws should hit it, and the tolerance of 0.02 allows 240 either
    // way, around five standard deviations. Draws of missing files still count in the total.
    CrtSrand(7);
    int32_t   waiting004 = 0;
    const int draws      = 12000;
    for (int i = 0; i < draws; ++i) {
        if (Named(m_lib.GetRandomMotion(33, true)) == "Datas\\Motion\\mwaiting004.mot") {
            ++waiting004;
        }
    }
    EXPECT_NEAR(waiting004 / double(draws), 3.0 / 12.0, 0.02);
}

TEST_F(MotionLibTest, DanceMotionsLoadBothTwinsAndStartAgainAfterAClear) {
    // The names carry no folder, so the current pack must be set before each dance is added.
    // Adding the w file also brings in its m twin, and the result is the index shared by the two.
    SetCurrentPack("Datas\\Motion.bin");
    EXPECT_EQ(m_lib.AddDanceMotion("wdance01.mot"), 0);
    SetCurrentPack("Datas\\KXMotion.bin");
    EXPECT_EQ(m_lib.AddDanceMotion("w_kx01.mot"), 1);
    EXPECT_EQ(Named(m_lib.GetMaleDanceMotion(0)), "Datas\\Motion\\mdance01.mot");
    EXPECT_EQ(Named(m_lib.GetDanceMotion(0, 1)), "Datas\\Motion\\wdance01.mot");
    EXPECT_EQ(m_lib.GetDanceMotion(1, 0), m_lib.GetDanceMotion(1, 1)) << "gender not consulted";
    EXPECT_EQ(Named(m_lib.GetMaleDanceMotion(1)), "Datas\\KXMotion\\m_kx01.mot");
    EXPECT_EQ(m_lib.GetDanceMotion(2, 0), nullptr);

    // Clearing restarts the numbering at 0. The pack has to be set again afterwards because the
    // last one chosen was KXMotion.
    m_lib.ClearDanceMotions();
    EXPECT_EQ(m_lib.GetDanceMotion(0, 0), nullptr);
    SetCurrentPack("Datas\\Motion.bin");
    EXPECT_EQ(m_lib.AddDanceMotion("wdance01.mot"), 0);
    // Pet dances are numbered apart from the others, so this is 0 although dance 0 exists. The
    // file is found while the current pack is still Motion.
    EXPECT_EQ(m_lib.AddPetMotion("pwait001_all.mot"), 0);
    EXPECT_EQ(Named(m_lib.GetPetDanceMotion(0)), "Datas\\petmotion\\pwait001_all.mot");
}

TEST_F(MotionLibTest, PetKindsPickFromTheirSetOrFromTheListSelectedLast) {
    // The draws are not seeded, so any member of the set is accepted, including "null" for members
    // that are not packed. The loop also leaves this kind's list selected, which the next checks
    // depend on.
    for (int i = 0; i < 20; ++i) {
        const std::string rabbit = Named(m_lib.GetRandomKindMotion(0, 1000200));
        EXPECT_TRUE(rabbit == "Datas\\petmotion\\pwait001_all.mot" ||
                    rabbit == "Datas\\petmotion\\pwait001_tuzi.mot" || rabbit == "null")
            << rabbit;
    }
    EXPECT_EQ(m_lib.GetKindMotion(0, 1000008, 2), m_lib.GetKindMotion(0, 1000200, 2));
    EXPECT_EQ(Named(m_lib.GetKindMotion(0, 1000008, 2)), "Datas\\petmotion\\pwait001_tuzi.mot");
    // The random pick is what changes the selection, even to an empty set. GetKindMotion just
    // reads the selected list, so asking it for 1000200 afterwards does not bring that kind's
    // motions back.
    EXPECT_EQ(m_lib.GetRandomKindMotion(0, 1000120), nullptr) << "an empty set";
    EXPECT_EQ(m_lib.GetKindMotion(0, 1000200, 0), nullptr) << "still the empty selection";
    EXPECT_EQ(m_lib.GetKindMotion(0, 1000008, 3), nullptr) << "past the end";
}

TEST_F(MotionLibTest, TheFirstDollCostumeKeepsItsMotions) {
    m_lib.LoadDollMotions(Gbk("天线宝宝—小波"));
    // The second costume must change nothing. Only files of wtianxian1 are packed, so if this call
    // replaced the first set, the lookups below would no longer find them.
    m_lib.LoadDollMotions(Gbk("天线宝宝—迪西"));
    EXPECT_EQ(Named(m_lib.GetDollWalkMotion(0)), "Datas\\Motion\\wtianxian1_w1.mot");
    EXPECT_EQ(m_lib.GetDollWalkMotion(5), nullptr);
    EXPECT_EQ(Named(m_lib.GetDollMotion(2)), "Datas\\Motion\\wtianxian1_l1.mot");
    EXPECT_EQ(Named(m_lib.GetDollMotion(3)), "Datas\\Motion\\wtianxian1_l2.mot");
}

TEST_F(MotionLibTest, APetPlaysItsNamedMotionAndKeepsItsOwnOnAnEmptyName) {
    CHierarchyResource* const bones =
        MakeSkeleton({{"Bip01", -1, {0, 30, 0}}, {"Bip01_Spine", 0, {0, 5, 0}}});
    std::unique_ptr<CAvatarModel> pet(CreateAvatarModel(bones));
    bones->Release();
    SetCurrentPack("Datas\\petmotion.bin");
    // Action 2 of kind 1000122 at level 3 resolves to 003_3_run: the kind gives 003 and the level
    // gives 3.
    pet->PlayPetMotion(2, 1000122, 3, 1, 1, false);
    // The player is fetched once and read again after the later calls, which must leave its motion
    // alone both when the name is empty and when the named file is missing.
    CMotionPlayer* const player = pet->GetHierarchy()->GetMotionPlayer();
    EXPECT_EQ(Named(player->GetMotion()), "Datas\\petmotion\\003_3_run.mot");
    pet->PlayPetMotion(3, 1000122, 1, 1, 1, false);  // no motion at level 1
    pet->PlayPetMotion(4, 1000122, 3, 1, 1, false);  // named, not in the pack
    EXPECT_EQ(Named(player->GetMotion()), "Datas\\petmotion\\003_3_run.mot");
}

TEST(PetMotionNameTest, NamesFollowTheKindLevelAndOwner) {
    // No packs are started here, since names are worked out from the table and the arguments
    // without opening a motion.
    CMotionLib lib;
    lib.LoadAll(SampleTable());
    // The pet field is what GetPetMotionName returns and owner is what GetPetPlayMotionName
    // returns for the same arguments; an empty string means there is no motion. For 1000121,
    // action 14, level 1 and a male owner, the two differ only in mo and pe: 002_1_Game_mo_win_m
    // and 002_1_Game_pe_win_m. Other kinds ignore the level, such as 1000211, or take their stem
    // from the table, such as 1000234 with "a li".
    const struct {
        uint8_t     action;
        uint32_t    kind;
        uint8_t     level;
        bool        male;
        const char* pet;
        const char* owner;
    } cases[] = {
        {2, 1000120, 4, false, "", ""},
        {1, 1000120, 4, false, "zhaocaicat_daiji02.mot", ""},
        {14, 1000121, 1, true, "002_1_Game_mo_win_m.mot", "002_1_Game_pe_win_m.mot"},
        {14, 1000121, 2, false, "002_2_mo_009_w.mot", "002_2_pe_009_w.mot"},
        {14, 1000120, 2, false, "001_2_mo_011_w.mot", "001_2_pe_011_w.mot"},
        {15, 1000120, 3, true, "001_3_mo_014_m.mot", "001_3_pe_014_m.mot"},
        {11, 1000122, 1, true, "", ""},
        {11, 1000122, 2, true, "", ""},
        {11, 1000122, 3, true, "003_3_mo_016_m.mot", "003_3_pe_016_m.mot"},
        {9, 1000123, 1, false, "", "004_1_Game_pe_open_w.mot"},
        {22, 1000121, 2, false, "", ""},
        {21, 1000120, 2, false, "", ""},
        {5, 1000211, 1, false, "huangchamao_lose.mot", ""},
        {7, 1000211, 3, true, "huangchamao_lose.mot", ""},
        {12, 1000211, 0, false, "huangchamao_lose.mot", ""},
        {15, 1000211, 0, false, "huangchamao_lose.mot", ""},
        {19, 1000134, 0, false, "popen003_zazareradu02.mot", ""},
        {0, 1000172, 0, false, "kldj.mot", ""},
        {19, 1000173, 0, false, "xxopen.mot", ""},
        {6, 1000234, 0, false, "a li_win.mot", ""},
        {1, 1000308, 0, false, "zhaocaicat_daiji02.mot", ""},
        {2, 1000310, 0, false, "1000310_fenhongma_one_1_run.mot", ""},
        {2, 1000150, 0, false, "1000150_move.mot", ""},
        {3, 1000150, 0, false, "1000150_", ""},
        {0, 1000217, 1, false, "", ""},
        {0, 1000119, 1, false, "", ""},
        {0, 1000306, 1, false, "", ""},
        {3, 1000211, 1, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " action " + std::to_string(c.action) + " level " +
                     std::to_string(c.level));
        EXPECT_EQ(lib.GetPetMotionName(c.action, c.kind, c.level, c.male), c.pet);
        EXPECT_EQ(lib.GetPetPlayMotionName(c.action, c.kind, c.level, c.male), c.owner);
    }
    // These names are picked at random, so the loop checks that each result belongs to the allowed
    // set, not that every variant turns up. At level 3 the idle of 1000120 may also be empty, and
    // callers must expect that.
    CrtSrand(3);
    for (int i = 0; i < 40; ++i) {
        const std::string ddung = lib.GetPetMotionName(6, 1000169, 0, false);
        EXPECT_TRUE(ddung == "pwin001_ddung.mot" || ddung == "pwin002_ddung.mot" ||
                    ddung == "pwin003_ddung.mot")
            << ddung;
        const std::string idle = lib.GetPetMotionName(0, 1000120, 3, false);
        EXPECT_TRUE(idle.empty() || idle == "001_3_wait.mot") << idle;
    }
}

TEST(PetMotionNameTest, TheSpecialIdlePlaysAtMostOnceInSixSeconds) {
    CMotionLib        lib;
    CManualClockScope clock(50000);
    lib.LoadAll(SampleTable());
    // The wait is measured from the last special idle, not from the last call. At 56000 exactly
    // 6000 have passed and the ordinary idle still plays, so the gap must be longer than that; at
    // 57000 it is 7000 and wait01 returns, though the previous call was just 1000 earlier.
    const struct {
        uint32_t    at;
        const char* name;
    } calls[] = {
        {50000, "1000310_fenhongma_one_1_wait01.mot"},
        {53000, "1000310_fenhongma_one_1_wait.mot"},
        {56000, "1000310_fenhongma_one_1_wait.mot"},
        {57000, "1000310_fenhongma_one_1_wait01.mot"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.at);
        ClockSetManual(call.at);
        EXPECT_EQ(lib.GetPetMotionName(0, 1000310, 1, false), call.name);
    }
    // The stored time moves only when the special idle plays, so it now holds the fourth call's
    // time; the calls at 53000 and 56000 did not push the wait back.
    EXPECT_EQ(lib.GetSpecialIdleTime(), 57000u);
}

}  // namespace
