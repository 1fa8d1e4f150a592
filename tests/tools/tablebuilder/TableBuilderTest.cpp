/*
 * Turns short text sources into the client's binary tables and checks the bytes at fixed offsets.
 * Item texts, song lists and typed tables are then also handed to the client's own readers, so
 * writer and reader must agree on the layout. The layout, GBK and numbered-control checks compare
 * text or bytes directly. Bad sources must make the builder return false, and most of those checks
 * also look for the line or reason in the error.
 */
#include "TableBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include "gamedata/item/ProifoTable.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/Gbk.h"

namespace {

// The index is a count followed by the ids as little-endian 32-bit numbers: 2, 5, then 70000,
// which is 0x00011170. The texts stand in the same order in the records, 128 bytes apart.
TEST(TableBuilder, ItemTextsInTheirFileLayout) {
    std::string index, records, error;
    // The comment, the blank line and the carriage return must leave no trace. Only the first
    // space separates id from text, so the one inside 中 文 stays.
    ASSERT_TRUE(BuildProifo("# sample\n5 中 文\r\n\n70000 x\n", index, records, error)) << error;
    // The length 12 is passed because the literal holds zero bytes and would otherwise end at the
    // first one.
    EXPECT_EQ(index, std::string("\x02\0\0\0\x05\0\0\0\x70\x11\x01\0", 12));
    ASSERT_EQ(records.size(), 256u);
    // Two GBK characters of two bytes and a space make 5 bytes; the zero right after them shows
    // the carriage return was dropped.
    EXPECT_EQ(records.substr(0, 6), Gbk("中 文") + std::string(1, '\0'));
    EXPECT_EQ(records[128], 'x');

    CProifoTable table;
    ASSERT_TRUE(table.Parse(index, records));
    std::string text;
    ASSERT_TRUE(table.Find(5, text));
    EXPECT_EQ(text, Gbk("中 文"));
}

TEST(TableBuilder, RefusesWhatTheFilesCannotHold) {
    // An id must be a whole, non-negative number: letters before or after the digits are refused,
    // and so is a minus sign.
    const char* const bad[] = {"x12 text\n", "12a b\n", "-1 text\n"};
    std::string       index, records, error;
    for (const char* const source : bad) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(BuildProifo(source, index, records, error));
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
    // 128 letters would fill a whole record and leave no zero byte to end the text.
    const std::string tooLong = "5 " + std::string(128, 'a') + "\n";
    EXPECT_FALSE(BuildProifo(tooLong, index, records, error));

    std::string gbk;
    // The last line has no line end in the source but gets one in the output.
    ASSERT_TRUE(TableToGbk("1 舞\n2 b", gbk, error));
    EXPECT_EQ(gbk, "1 " + Gbk("舞") + "\n2 b\n");
    EXPECT_FALSE(TableToGbk("ok\n\xF0\x9F\x98\x80\n", gbk, error));  // an emoji has no GBK form
    EXPECT_EQ(error, "line 2 has no GBK form");
}

}  // namespace

// A song list is a 2-byte count and then 756 bytes for a song. The title comes last on the line,
// so it may contain spaces.
TEST(TableBuilder, SongListsInTheirFileLayout) {
    std::string list, error;
    ASSERT_TRUE(BuildSongList("# songs\n10001 1 120.5 95 4 a.vzm a.png 第一 支\n", list, error))
        << error;
    ASSERT_EQ(list.size(), 2u + 756u);
    EXPECT_EQ(list.substr(0, 2), std::string("\x01\0", 2));
    // Dropping the count makes the offsets below relative to the song's record.
    const std::string record = list.substr(2);
    EXPECT_EQ(record.substr(0, 6), std::string("a.vzm\0", 6));
    EXPECT_EQ(record.substr(64, 6), std::string("a.png\0", 6));
    EXPECT_EQ(record.substr(452, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(record.substr(456, 4), std::string("\x11\x27\0\0", 4));  // 10001
    EXPECT_EQ(record.substr(476, 2), std::string("\x04\0", 2));
    EXPECT_EQ(record.substr(728, 4), std::string("\x5F\0\0\0", 4));  // 95 s
    EXPECT_EQ(record.substr(564, Gbk("第一 支").size()), Gbk("第一 支"));

    const auto songs =
        ReadSongList(std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
    ASSERT_TRUE(songs.has_value());
    // 120.5 has an exact binary form, so comparing the floats for equality is sound.
    EXPECT_EQ((*songs)[0]->GetBpm(), 120.5f);

    // Refused in turn: an id that is not a number, a line without image and title, and a music
    // name of 38 characters, although the next name checked above starts only at byte 64.
    for (const char* bad : {"x 1 120 30 1 a b t\n", "1 1 120 30 1 a\n",
                            "1 1 120 30 1 averyveryveryveryverylongmusicname.vzm b t\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BuildSongList(bad, list, error));
    }
}

// Slashes give a value for each of three difficulties, and bars after the title add the producer
// and the note counts.
TEST(TableBuilder, SongListsCarryLevelsNotesLengthsAndProducer) {
    std::string list, error;
    ASSERT_TRUE(BuildSongList(
        "10001 0 120 30/40/50 2/5/9 dance01.vzm d.png 第一支舞 | 玛利沃 | 100/200/300\n", list,
        error))
        << error;
    const std::string record = list.substr(2);
    // The value is copied out because a record offset need not be aligned for a direct read. It
    // comes out in the host's byte order, so the test expects a little-endian machine.
    const auto        u32    = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, record.data() + at, 4);
        return v;
    };
    const auto u16 = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, record.data() + at, 2);
        return v;
    };
    EXPECT_EQ(record.substr(208, 6), std::string("d.png\0", 6));  // the label takes the icon's name
    EXPECT_EQ(record.substr(272, Gbk("玛利沃").size()), Gbk("玛利沃"));
    EXPECT_EQ(record.substr(564, Gbk("第一支舞").size() + 1),
              Gbk("第一支舞") + std::string(1, '\0'));
    const uint32_t notes[] = {100, 200, 300}, lengths[] = {30, 40, 50};
    const uint16_t levels[] = {2, 5, 9};
    // The three values lie side by side: notes at 460, 464 and 468, lengths at 728, 732 and 736,
    // and the 2-byte levels at 476, 478 and 480.
    for (size_t d = 0; d < 3; ++d) {
        EXPECT_EQ(u32(460 + 4 * d), notes[d]);
        EXPECT_EQ(u32(728 + 4 * d), lengths[d]);
        EXPECT_EQ(u16(476 + 2 * d), levels[d]);
    }
    const auto songs =
        ReadSongList(std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
    ASSERT_TRUE(songs.has_value());
    const SongRecord& song = *(*songs)[0];
    // The source names no preview; it reads back as the music name with .ogg in place of .vzm.
    EXPECT_EQ(song.GetPreviewName(), "dance01.ogg");
    EXPECT_EQ(song.GetLevel(2), 9);
    EXPECT_EQ(song.GetLevel(3), 0);  // past the three difficulties
    EXPECT_EQ(song.GetNoteCount(1), 200u);
    EXPECT_EQ(song.GetLength(0), 30u);
    EXPECT_EQ(GbkToUtf8(song.GetProducer()), "玛利沃");

    // A list of two lengths is refused, as are a level that is not a number and a note list whose
    // third value is empty.
    for (const char* bad : {"1 1 120 30/40 1 a b t\n", "1 1 120 30 1/x/3 a b t\n",
                            "1 1 120 30 1 a b t | p | 1/2/\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BuildSongList(bad, list, error));
    }
}

// A typed table source becomes a .dom file the client reads back; the two start-up tables
// must put their fields at the bytes the client reads.
TEST(TableBuilder, TypedTablesInTheClientsLayout) {
    const std::string source =
        "# steps\n"
        "keyCount | keys | dance | move | keyKind | caption | effect | score | spare\n"
        "int | string | string | string | int | string | string | int | int\n"
        "4 | 2468 | 踏步 | w_kxstep01 | 4 | | | 40 | 0\n"
        "2 | 19 | 旋风 | w_kxbreak02 | 8 | a|b | x | 20 | 0\n";
    std::string out, error;
    EXPECT_FALSE(BuildDomTable(source, "Step_Info.dom", out, error));
    EXPECT_NE(error.find("line 5: 10 cells for 9 columns"), std::string::npos) << error;
    // Cuts the source at its last row and puts a nine-cell one there; empty cells still count as
    // cells.
    const std::string good =
        source.substr(0, source.rfind("2 | 19")) + "2 | 19 | 旋风 | w_kxbreak02 | 8 | | | 20 | 0\n";
    ASSERT_TRUE(BuildDomTable(good, "data/STEP_INFO.dom", out, error)) << error;
    CDomTable table;
    ASSERT_TRUE(table.Parse(std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()),
                            "Step_Info.dom", true, STEP_RECORD_BYTES));
    ASSERT_EQ(table.rows.size(), 2u);
    const CDomRow& row = table.rows[1];
    EXPECT_EQ(row.GetSize(), STEP_RECORD_BYTES);
    // The source has no id column, yet the second row reads back as 1, so the builder numbers the
    // rows itself.
    EXPECT_EQ(row.GetInt(StepField::ID), 1);
    EXPECT_EQ(row.GetInt(StepField::KEY_COUNT), 2);
    EXPECT_EQ(row.GetText(StepField::KEYS), "19");
    EXPECT_EQ(row.GetText(StepField::DANCE_NAME), Gbk("旋风"));
    EXPECT_EQ(row.GetText(StepField::MOVE_NAME), "w_kxbreak02");
    EXPECT_EQ(row.GetInt(StepField::KEY_KIND), 8);

    struct SCase {
        const char* name;
        std::string source;
        const char* error;
    };
    const std::string header  = "a | b\nint | string\n";
    // The file name matters: music.dom is held to the record size its readers take, and
    // Step_Info.dom to its field types. In the last case the fifth column is float where the good
    // source has int.
    const SCase       cases[] = {
              {"t.dom", header + "1x | y\n", "line 3, column 1: \"1x\" is not an int"},
              {"t.dom", header + "1 | " + std::string(401, 'y') + "\n", "401 bytes pass"},
              {"t.dom", "a | b\n", "a line of column names and a line of types"},
              {"music.dom", header + "1 | y\n", "records of 412 bytes, its readers take 1664"},
              {"Step_Info.dom",
               "a|b|c|d|e|f|g|h|i\nint|string|string|string|float|string|string|int|int\n",
               "no int field at byte 1208"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(BuildDomTable(c.source, c.name, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The list gives name, first and last number, columns, and the x and y steps. Cell 3 is the third
// of two columns, so it opens the second row: x is back at 100 and y is 20 + 5 = 25. The marker
// comment is replaced along with its indent, and the rest of the layout stays as it was.
TEST(TableBuilder, NumberedControlsAreWrittenOutPerNumberAndPlace) {
    const std::string layout =
        "<Screen>\n  <!-- numbered cells -->\n  <Label name=\"title\"/>\n</Screen>\n";
    const std::string list =
        "# two columns, 10 apart; rows 5 apart\n"
        "repeat cells 1 3 2 10 5\n"
        "<Window name=\"cell_%d\" x=\"{x:100}\" y=\"{y:20}\"/>\n"
        "end\n";
    std::string out, error;
    ASSERT_TRUE(ExpandNumberedControls(layout, list, out, error)) << error;
    EXPECT_EQ(out,
              "<Screen>\n"
              "<Window name=\"cell_1\" x=\"100\" y=\"20\"/>\n"
              "<Window name=\"cell_2\" x=\"110\" y=\"20\"/>\n"
              "<Window name=\"cell_3\" x=\"100\" y=\"25\"/>\n"
              "  <Label name=\"title\"/>\n"
              "</Screen>\n");
}

TEST(TableBuilder, NumberedControlsRefuseBadLists) {
    // The faults are a range that runs backwards from 3 to 1, a repeat without its end line, and a
    // marker whose name the list does not define.
    const struct {
        const char* layout;
        const char* list;
        const char* says;
    } CASES[] = {
        {"<!-- numbered a -->\n", "repeat a 3 1 1 0 0\nx\nend\n", "line 1"},
        {"<!-- numbered a -->\n", "repeat a 1 2 1 0 0\nx\n", "not closed"},
        {"<!-- numbered b -->\n", "repeat a 1 2 1 0 0\nx\nend\n", "\"b\""},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.list);
        std::string out, error;
        EXPECT_FALSE(ExpandNumberedControls(c.layout, c.list, out, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

namespace {

// Reads a 32-bit number at any offset by copying, so alignment does not matter; the caller must
// keep at + 4 within the bytes.
int32_t FamilyShopInt(const std::string& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

}  // namespace

// After one leading number come six groups in order, each with an 8-byte head of group number and
// entry count, then its 168-byte entries. The source lists group 6 first to show that groups are
// sorted while entries keep their order within a group.
TEST(TableBuilder, FamilyShopCatalogueInItsFileLayout) {
    std::string out, error;
    ASSERT_TRUE(
        BuildFamilyShop("# a comment\n6 | 家族邮件 | 0 | 200 | 发一封邮件\n"
                        "1 | 签到板 | 10 | 20 | 每天签到\n6 | 喇叭 | 1 | 2 | x\n",
                        out, error))
        << error;
    // 4 + 48 + 504 = 556 bytes; groups without entries still have a head.
    ASSERT_EQ(out.size(), 4 + 6 * 8 + 3 * 168u);
    EXPECT_EQ(FamilyShopInt(out, 0), 100);
    EXPECT_EQ(FamilyShopInt(out, 4), 1);
    EXPECT_EQ(FamilyShopInt(out, 8), 1);
    EXPECT_EQ(std::string(out.c_str() + 12), Gbk("签到板"));
    // Within an entry the name takes 32 bytes, the two numbers 4 each, and the description the
    // remaining 128.
    EXPECT_EQ(FamilyShopInt(out, 12 + 32), 10);
    EXPECT_EQ(FamilyShopInt(out, 12 + 36), 20);
    EXPECT_EQ(std::string(out.c_str() + 12 + 40), Gbk("每天签到"));
    // Skips group 1's single entry and the heads of the empty groups 2 to 5: 12 + 168 + 32 = 212.
    const size_t sixth = 12 + 168 + 4 * 8;
    EXPECT_EQ(FamilyShopInt(out, sixth), 6);
    EXPECT_EQ(FamilyShopInt(out, sixth + 4), 2);
    EXPECT_EQ(std::string(out.c_str() + sixth + 8), Gbk("家族邮件")) << "file order kept";

    // Refused are a group past 6, a missing description, a number that is not one, and a name of
    // 16 characters, whose 32 GBK bytes leave no room for the closing zero.
    for (const char* bad : {"7 | a | 0 | 0 | b\n", "1 | a | 0 | 0\n", "1 | a | x | 0 | b\n",
                            "1 | 一二三四五六七八九十一二三四五六 | 0 | 0 | b\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BuildFamilyShop(bad, out, error));
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}
