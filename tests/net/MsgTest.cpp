#include "net/Msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

TEST(Msg, FieldsOfEveryWidthRoundTripLittleEndian) {
    CMsg           msg(2001);
    const uint8_t  u8     = 0xA5;
    const int8_t   i8     = -3;
    const uint16_t u16    = 0xBEEF;
    const int16_t  i16    = -12345;
    const uint32_t u32    = 0xDEADBEEF;
    const int32_t  i32    = -123456789;
    const float    f32    = 3.25f;
    const uint8_t  raw[5] = {1, 2, 3, 4, 5};
    msg.WriteData(&u8, 1).WriteData(&i8, 1).WriteData(&u16, 2).WriteData(&i16, 2);
    msg.WriteData(&u32, 4).WriteData(&i32, 4).WriteData(&f32, 4).WriteData(raw, 5);
    MsgWriteByte(msg, 0x1FF);

    EXPECT_EQ(msg.GetID(), 2001);
    ASSERT_EQ(msg.GetSize(), MSG_HEADER_SIZE + 24);
    const uint8_t header[4] = {28, 0, 0xD1, 0x07};
    EXPECT_EQ(std::memcmp(msg.GetBuff(), header, 4), 0);
    const uint8_t wire[] = {0xA5, 0xFD, 0xEF, 0xBE, 0xC7, 0xCF, 0xEF, 0xBE, 0xAD, 0xDE, 0xEB, 0x32,
                            0xA4, 0xF8, 0x00, 0x00, 0x50, 0x40, 1,    2,    3,    4,    5,    0xFF};
    EXPECT_EQ(std::memcmp(msg.GetBody(), wire, sizeof(wire)), 0);

    uint8_t  ru8     = 0;
    int8_t   ri8     = 0;
    uint16_t ru16    = 0;
    int16_t  ri16    = 0;
    uint32_t ru32    = 0;
    int32_t  ri32    = 0;
    float    rf32    = 0;
    uint8_t  rraw[5] = {};
    uint8_t  last    = 0;
    MsgReadByte(msg, ru8).ReadData(&ri8, 1);
    MsgReadWord(msg, ru16).ReadData(&ri16, 2);
    MsgReadDword(msg, ru32).ReadData(&ri32, 4).ReadData(&rf32, 4).ReadData(rraw, 5);
    MsgReadByte(msg, last);
    EXPECT_EQ(ru8, u8);
    EXPECT_EQ(ri8, i8);
    EXPECT_EQ(ru16, u16);
    EXPECT_EQ(ri16, i16);
    EXPECT_EQ(ru32, u32);
    EXPECT_EQ(ri32, i32);
    EXPECT_EQ(rf32, f32);
    EXPECT_EQ(std::memcmp(rraw, raw, 5), 0);
    EXPECT_EQ(last, 0xFF);
    EXPECT_FALSE(msg.IsBad());
    EXPECT_EQ(msg.GetRemaining(), 0u);
}

TEST(Msg, GbkTextsEndWithOneNulAndAreCutOnWholeCharacters) {
    const std::string name = Gbk("舞者小明");  // 8 GBK bytes
    CMsg              msg(2033);
    msg << name << "abc" << std::string() << static_cast<const char*>(nullptr);
    EXPECT_EQ(msg.GetBodySize(), name.size() + 1 + 4 + 1 + 1);
    EXPECT_EQ(msg.GetBody()[name.size()], 0);

    std::string whole;
    msg >> whole;
    EXPECT_EQ(whole, name);
    char small[6];  // room for two characters and a half
    msg.Clear();
    msg >> small;
    EXPECT_EQ(std::string(small), name.substr(0, 4));  // never half a character
    char abc[17];
    msg >> abc;
    EXPECT_STREQ(abc, "abc");  // the cut text was skipped whole
    std::string empty = "x";
    msg >> empty;
    EXPECT_EQ(empty, "");
    EXPECT_FALSE(msg.IsBad());
}

TEST(Msg, ReadsPastTheEndYieldZerosAndMarkBad) {
    struct Case {
        const char* name;
        size_t      bodyBytes;
    };
    for (const Case c : {Case{"empty body", 0}, Case{"one byte short", 3}}) {
        SCOPED_TRACE(c.name);
        CMsg msg(7);
        for (size_t i = 0; i < c.bodyBytes; ++i) {
            MsgWriteByte(msg, 0xEE);
        }
        uint32_t value = 0xFFFFFFFF;
        MsgReadDword(msg, value);
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(msg.IsBad());
        // Everything after an overrun reads as nothing, even what would have fitted.
        uint8_t byte = 0xFF;
        MsgReadByte(msg, byte);
        EXPECT_EQ(byte, 0);
    }

    CMsg unterminated(8);
    unterminated.WriteData("abc", 3);
    char text[8] = "zzzzzzz";
    unterminated >> text;
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(unterminated.IsBad());
    std::string str = "x";
    unterminated.Clear();
    unterminated >> str;
    EXPECT_EQ(str, "");
}

TEST(Msg, ClearRewindsAndIdStartsAnEmptyBody) {
    CMsg          msg(7000);
    const int32_t zero = 0;
    msg.WriteData(&zero, 4);
    uint32_t first = 1;
    MsgReadDword(msg, first);
    msg.Clear();
    uint32_t again = 1;
    MsgReadDword(msg, again);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(msg.GetBodySize(), 4u);  // rewinding keeps the body

    msg.ID(7017);
    EXPECT_EQ(msg.GetID(), 7017);
    EXPECT_EQ(msg.GetBodySize(), 0u);
    EXPECT_EQ(msg.GetSize(), MSG_HEADER_SIZE);

    CMsg copy = msg;
    MsgWriteByte(copy, 1);
    EXPECT_EQ(copy.GetID(), 7017);
    EXPECT_EQ(copy.GetBodySize(), 1u);
    EXPECT_EQ(msg.GetBodySize(), 0u);
}

TEST(Msg, AWriteBeyondTheLargestFrameWritesNothingAndMarksBad) {
    CMsg                       msg(1);
    const std::vector<uint8_t> body(MSG_MAX_BODY - 1, 0x5A);
    msg.WriteData(body.data(), body.size());
    MsgWriteByte(msg, 1);
    EXPECT_EQ(msg.GetSize(), MSG_MAX_FRAME);
    EXPECT_FALSE(msg.IsBad());
    MsgWriteByte(msg, 2);
    msg << "";
    EXPECT_EQ(msg.GetSize(), MSG_MAX_FRAME);
    EXPECT_TRUE(msg.IsBad());
    EXPECT_EQ(msg.GetBuff()[0], 0xFF);
    EXPECT_EQ(msg.GetBuff()[1], 0xFF);
}

TEST(Msg, SetFrameChecksTheSizeField) {
    const uint8_t good[] = {6, 0, 0x10, 0x27, 0xAB, 0xCD};
    CMsg          msg;
    ASSERT_TRUE(msg.SetFrame(good, sizeof(good)));
    EXPECT_EQ(msg.GetID(), 10000);
    EXPECT_EQ(msg.GetBodySize(), 2u);

    const uint8_t wrongSize[]   = {7, 0, 0x10, 0x27, 0xAB, 0xCD};
    const uint8_t underHeader[] = {2, 0, 0x10};
    for (const auto& [bytes, size] :
         {std::pair{wrongSize, sizeof(wrongSize)}, std::pair{underHeader, sizeof(underHeader)}}) {
        CMsg bad;
        EXPECT_FALSE(bad.SetFrame(bytes, size));
        EXPECT_TRUE(bad.IsBad());
        EXPECT_EQ(bad.GetBodySize(), 0u);
    }
}

// One name for each id: a second name for an id lets two readers of one message drift apart.
TEST(MsgIds, EveryIdHasOneName) {
    std::map<uint16_t, std::string> names;
    for (const MessageIdName& row : MESSAGE_ID_TABLE) {
        const auto [it, added] = names.emplace(row.id, row.name);
        EXPECT_TRUE(added) << "id " << row.id << " is both " << it->second << " and " << row.name;
    }
    // Ids the router, the heartbeat and the keep-alive once kept outside the table.
    for (const uint16_t id : {2100, 10000, 10001, 2154, 2160, 2161, 12021, 12024, 1010}) {
        EXPECT_TRUE(names.count(id) == 1) << "id " << id << " has no name in the table";
    }
}

}  // namespace
