// The sample installation folder carries every table the player data, the dress tables and the
// beat-battle moves read, in the form the loaders take.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GbkBytes.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/activity/PieceTasks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/house/GrowLotteryAwards.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ProifoTable.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/LogMgr.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace {

class SampleTables : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::current_path(TestGameDir());
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    void TearDown() override {
        ReleaseDomTables();
        CArcFile::EndArc();
        ResetCurrentPack();
        ClearDressTables();
        std::filesystem::current_path(m_oldDir);
    }

    std::filesystem::path m_oldDir = std::filesystem::current_path();
};

TEST_F(SampleTables, EveryTableLoads) {
    EXPECT_TRUE(LoadDressTable());
    EXPECT_TRUE(LoadPetDressTable());
    EXPECT_TRUE(LoadStarDressTable());
    EXPECT_TRUE(LoadBabyDressTable());
    EXPECT_TRUE(LoadAngelDressTable());
    EXPECT_TRUE(LoadPetHeadEarTable());
    EXPECT_EQ(FindDressInfo(1201).partKind, 150);
    EXPECT_EQ(FindDressInfo(900012).partKind, 105);
    EXPECT_EQ(FindPetDressInfo(700001).animalKind, 2);
    EXPECT_EQ(FindBabyDressInfo(800001).partKind, 1);
    EXPECT_EQ(FindAngelDressInfo(810002).partKind, 3);
    EXPECT_EQ(GetFemaleStarCodes().size(), 7u);  // four items, two defaults and a hand
    EXPECT_EQ(GetPetHeadEarTable().count(1), 1u);

    // The star lists take what the catalogue has of the star codes; names keep 51 bytes.
    RebuildStarItemLists([](int32_t code, CStarItem& out) {
        if (code != 950001 && code != 950003) {
            return false;
        }
        std::memset(out.name, 'n', sizeof out.name);
        out.price    = 30;
        out.recordId = code - 950000;
        return true;
    });
    ASSERT_EQ(GetStarItemsMale().size(), 1u);
    ASSERT_EQ(GetStarItemsFemale().size(), 1u);
    EXPECT_EQ(GetStarItemsMale()[0].slotKind, 0);
    EXPECT_EQ(FindStarCodeById(3), 950003);
    EXPECT_EQ(FindStarIdByCode(950001), 1);
    EXPECT_EQ(FindStarIdByCode(950002), 0);
    EXPECT_EQ(GetStarItemName(950003), std::string(51, 'n'));
    EXPECT_EQ(GetStarItemName(1), std::string(51, 'n'));
    EXPECT_EQ(GetStarItemName(5), "");

    CPlayerInfoMgr players;
    players.LoadHonourInfo();
    players.LoadRainbowMissions();
    players.LoadHortationSingle();
    players.LoadHortationColor();
    players.Load3dEftTable();
    std::string title, text;
    ASSERT_TRUE(players.GetHonourText(100120, title, text));
    EXPECT_EQ(title, IconvGbk("初出茅庐"));
    EXPECT_EQ(text, IconvGbk("完成一次舞蹈"));
    // The honour page's two blanked runs each have a sample: 100120 and 100160.
    players.LoadHonourInfo(HonourBlanking::HonourPage);
    for (const int32_t code : {100120, 100160}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(players.GetHonourText(code, title, text));
        EXPECT_EQ(text, "");
    }
    ASSERT_TRUE(players.GetHonourText(100160, title, text));
    EXPECT_EQ(title, IconvGbk("心心相印"));
    EXPECT_EQ(players.GetHonourSeries().size(), 12u);
    // The couples' lines are written as the room reads them: tabs, then two blanks.
    ASSERT_TRUE(players.GetHonourText(700, title, text));
    EXPECT_EQ(title, IconvGbk("甜蜜恋人"));
    EXPECT_EQ(text, IconvGbk("携手共舞十次"));
    players.GetRainbowMissionText(1, text);
    EXPECT_EQ(text, IconvGbk("和好友一起跳舞一次"));
    EXPECT_EQ(players.GetSingleRewardText(1), "50" + IconvGbk("M币"));
    EXPECT_EQ(players.GetHortationColor().size(), 1u);
    EXPECT_EQ(players.GetEffectKeys().size(), 2u);

    CProifoTable items;
    ASSERT_TRUE(items.Load());
    EXPECT_EQ(items.Count(), 13);
    ASSERT_TRUE(items.Find(17380, text));
    EXPECT_EQ(text, IconvGbk("会飞的羽毛翅膀"));

    // The growth lottery has a prize list for each of the four fruits.
    const GrowLotteryAwards awards = LoadGrowLotteryAwards();
    for (int32_t level = 1; level <= 4; ++level) {
        ASSERT_EQ(awards.count(level), 1u) << level;
        EXPECT_FALSE(awards.at(level).empty()) << level;
        EXPECT_LE(awards.at(level).size(), 10u) << "the window shows ten";
    }

    // The partner emblems: one prize for each of the thirteen, the angel last.
    CPartnerPrizeList prizes;
    ASSERT_TRUE(prizes.Load("partner_prize.txt"));
    ASSERT_EQ(prizes.Size(), PARTNER_EMBLEMS);
    EXPECT_EQ(prizes.At(0)->prizeCode, PARTNER_FIRST_EMBLEM + 1);
    EXPECT_EQ(prizes.At(12)->prizeCode, PARTNER_FIRST_EMBLEM);
}

// The installation's tables load at start-up; the song lists get the music rows and read the
// beat-battle song's fields through their getters.
TEST_F(SampleTables, StartUpLoadsBothTablesAndFeedsTheSongLists) {
    CSongListMgr songs;
    LoadDomTables();
    const CDomTable* const music = GetDomTable(1);
    const CDomTable* const steps = GetDomTable(2);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(music->rows.size(), 2u);
    EXPECT_EQ(music->rows[0].GetSize(), MUSIC_RECORD_BYTES);
    ASSERT_GE(steps->rows.size(), 15u + 12u);
    EXPECT_EQ(steps->rows[0].GetSize(), STEP_RECORD_BYTES);
    const std::vector<KxRow> rows = KxRowsOfMusicTable(*music);
    ASSERT_EQ(rows.size(), 2u);
    // The short song the sandbox plays on request ends after bar 9.
    EXPECT_EQ(rows[1].GetId(), 502);
    EXPECT_EQ(rows[1].GetLastBar(), 9);
    EXPECT_TRUE(std::filesystem::exists(TestGameDir() / "KXMusic" / "kx_sample02.ogg"));
    EXPECT_EQ(rows[0].GetId(), 501);
    EXPECT_EQ(rows[0].GetMusicFileName(), "kx_sample01");
    EXPECT_EQ(rows[0].GetFirstBar(), 2);
    EXPECT_EQ(rows[0].GetLastBar(), 30);
    EXPECT_EQ(rows[0].GetBpm(), 120.0f);
    EXPECT_EQ(rows[0].GetBarOffset(), 0.0f);
    EXPECT_TRUE(std::filesystem::exists(TestGameDir() / "KXMusic" / "kx_sample01.ogg"));
    // Every move names a motion of the beat-battle pack.
    SetCurrentPack("Datas\\KXMotion.bin");
    for (const CDomRow& row : steps->rows) {
        const std::string name = std::string(row.GetText(StepField::MOVE_NAME)) + ".mot";
        CPackFile         file;
        EXPECT_TRUE(file.Open(name)) << name;
    }
    ReleaseDomTables();
    EXPECT_EQ(GetDomTable(1), nullptr);
    EXPECT_EQ(GetDomTable(2), nullptr);
}

// A pack without the tables: both stay empty, the log names them, the client goes on.
TEST_F(SampleTables, AMissingFileGivesAnEmptyTable) {
    CTempDir      dir;
    const CLogMgr log(dir / "log.xml", LOG_THRESHOLD_WARNINGS);
    SetCurrentPack("Datas\\UI.bin");
    CDomTable table;
    EXPECT_TRUE(table.Load("music.dom", true));
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.gameMotionNames[3].size(), 102u);
    EXPECT_NE(ReadWholeFile(dir / "log.xml").find("music.dom"), std::string::npos);
}

// The piece tasks' table of the data pack: seventeen lines keyed in groups of eight.
TEST_F(SampleTables, ThePieceTasksLoadFromTheDataPack) {
    const TaskInfoTable tasks = LoadTaskInfo();
    ASSERT_EQ(tasks.size(), 17u);
    EXPECT_EQ(tasks.count(8), 1u);
    EXPECT_EQ(tasks.count(9), 0u);
    EXPECT_EQ(tasks.at(11).total, 3);
    EXPECT_EQ(tasks.at(21).reward, 3);
}

}  // namespace

TEST_F(SampleTables, WordListAndSongListsLoad) {
    CWordFilter::LoadList();
    EXPECT_EQ(CWordFilter::CountWords(), 5);
    CWordFilter filter;
    EXPECT_EQ(filter.Filter(IconvGbk("你这个笨蛋")), IconvGbk("你这个") + "**");
    CWordFilter::SetList("");

    const auto read = [](const char* path) {
        std::ifstream file(TestGameDir() / path, std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        return ReadSongList(bytes);
    };
    const auto normal = read("music/Songlist.dat");
    ASSERT_TRUE(normal.has_value());
    ASSERT_EQ(normal->size(), 11u);
    EXPECT_EQ((*normal)[1]->GetNumber(), 20001u);
    EXPECT_TRUE((*normal)[1]->IsKeyboard());
    EXPECT_EQ((*normal)[0]->GetMusicName(), "dance01.vzm");
    EXPECT_EQ((*normal)[0]->GetTitle(), IconvGbk("第一支舞"));
    EXPECT_EQ((*normal)[2]->GetBpm(), 100.0f);
    // The play state's song names its dance sequence.
    EXPECT_EQ((*normal)[4]->GetNumber(), 20004u);
    EXPECT_EQ((*normal)[4]->GetDanceName(), "play01.dps");
    EXPECT_EQ((*normal)[0]->GetDanceName(), "");
    // The short round songs of PK and family battles dance their own sequences.
    EXPECT_EQ((*normal)[5]->GetNumber(), 10006u);
    EXPECT_EQ((*normal)[5]->GetSeconds(0), 10);
    EXPECT_EQ((*normal)[10]->GetDanceName(), "round03.dps");
    // The move-up song dances the play state's sequence too.
    const auto moveUp = read("music/MoveUp/Songlist.dat");
    ASSERT_TRUE(moveUp.has_value());
    ASSERT_EQ(moveUp->size(), 1u);
    EXPECT_EQ((*moveUp)[0]->GetNumber(), 10005u);
    EXPECT_EQ((*moveUp)[0]->GetMusicName(), "moveup01.vzm");
    EXPECT_EQ((*moveUp)[0]->GetDanceName(), "play01.dps");
    for (const char* path : {"music/Drum/Songlist.dat", "music/Sixkey/Songlist.dat",
                             "music/NewLean/Songlist.dat"}) {
        SCOPED_TRACE(path);
        const auto list = read(path);
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->empty());
    }
    EXPECT_EQ(read("music/Nuvo/Songlist.dat").value().size(), 1u);
}
