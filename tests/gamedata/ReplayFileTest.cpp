// The replay file's layouts, pinned by files written here byte by byte from the format's
// table, one per older layout; the writer's own files are read back; and broken files are
// refused whole.

#include "gamedata/room/ReplayFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "gamedata/player/PlayerInfo.h"

namespace {

// Little-endian bytes, written as the format's tables give them.
class FileBytes {
public:
    FileBytes& U8(uint8_t v) {
        out.push_back(static_cast<char>(v));
        return *this;
    }
    FileBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    FileBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    FileBytes& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    FileBytes& Text(const std::string& text, size_t width) {
        out += text;
        out.append(width - text.size(), '\0');
        return *this;
    }
    FileBytes& Zeros(size_t n) {
        out.append(n, '\0');
        return *this;
    }
    std::string out;
};

// What one older layout changes, column by column from the format's table.
struct Layout {
    int     tag;
    int32_t date;
    bool    oldHeader;   // 364 bytes with a 176-byte game-info block
    int     worn;        // worn item codes
    bool    petSection;  // after the events
    bool    wideLevel;   // level, profile bytes 11, 12, 13 as uint32
    bool    wideKind;    // player kind as uint32
    bool    narrowShorts;
    bool    trail, value21, style, pet, petByte;
    int     petItems;
    bool    baby;
};

constexpr uint8_t kSeat = 2;

// The header's tail after the game-info block: the same fields at either header size.
void WriteHeaderTail(FileBytes& b, uint32_t eventCount) {
    b.U32(eventCount);
    for (int32_t music : {1234, -1, -1, -1, -1}) {
        b.U32(static_cast<uint32_t>(music));
    }
    for (uint32_t join : {uint32_t{kSeat}, 0u, 0u, 0u, 0u, 0u}) {
        b.U32(join);
    }
    for (uint32_t seat = 0; seat < 6; ++seat) {
        b.F32(seat == kSeat ? 1.5f : 0).F32(0).F32(seat == kSeat ? -2.0f : 0);
    }
    b.U8(0);                                       // step count
    for (uint8_t couple : {2, 255, 255, 255, 255, 255}) {
        b.U8(couple);
    }
    b.U8(0);          // padding
    b.U32(4000);      // time base
    for (uint8_t heart : {1, 0, 1, 0, 0, 0}) {
        b.U8(heart);
    }
    b.Zeros(2 + 48);
}

void WriteGameInfo(FileBytes& b, size_t size, uint8_t teamMode, uint8_t playKind) {
    const size_t start = b.out.size();
    b.U32(static_cast<uint32_t>(size)).Text("ZUDI", 5).Zeros(3);
    b.U32(77).U32(9).U32(1).U32(6001).U8(kSeat).Zeros(3);  // random, scene, players, song, seat
    b.U32(0).U32(0).U8(0).U8(0).U8(teamMode).U8(0);
    b.Text("room", 64).U8(0).Zeros(3);
    for (uint32_t v : {9u, 3u, 9u, 7u, 5u, 0u}) {
        b.U32(v);
    }
    b.U32(0).U32(500).U8(playKind);
    b.Zeros(size - (b.out.size() - start));
}

void WritePlayer(FileBytes& b, const Layout& l, bool teamByte, uint8_t kind) {
    b.U32(kSeat).Text("dancer", 17).U8(1).U8(3).U8(4);
    for (uint8_t i = 0; i < 8; ++i) {
        b.U8(10 + i);
    }
    l.wideLevel ? b.U32(42) : b.U16(42);
    b.U32(123456);
    b.Zeros(16);                      // profile values 1..4
    l.wideLevel ? b.U32(0) : b.U8(0);  // profile byte 11
    b.Zeros(28);                      // values 5..11
    b.U32(5000).U32(60);              // G money, M money
    b.Zeros(20);
    b.Text("family", 260).Text("", 260);
    for (int i = 0; i < l.worn; ++i) {
        b.U32(static_cast<uint32_t>(20000 + i));
    }
    if (l.pet) {
        b.U32(0);  // current pet index
        b.U32(3001).Text("kitty", 13);
        if (l.petByte) {
            b.U8(2);
        }
        for (int i = 0; i < l.petItems; ++i) {
            b.U32(static_cast<uint32_t>(700 + i));
        }
    }
    if (teamByte) {
        b.U8(3);
    }
    if (l.baby) {
        b.U32(55).U32(1100001).Text("bub", 17);
        for (int i = 0; i < 13; ++i) {
            b.U32(static_cast<uint32_t>(900 + i));
        }
    }
    b.U32(0).U32(0);
    l.wideKind ? b.U32(kind) : b.U8(kind);
    b.U32(0).U32(0);
    l.wideLevel ? b.U32(0) : b.U8(0);  // profile byte 12
    b.U32(8);                          // small loudspeakers
    l.wideLevel ? b.U32(0) : b.U8(0);  // profile byte 13
    b.Text("", 13).Text("", 13).Text("", 401).Text("", 7);
    b.U8(0).U8(0);
    l.narrowShorts ? b.U8(0).U8(0) : b.U16(0).U16(0);
    if (l.trail) {
        b.U32(100922);
    }
    if (l.value21) {
        b.U32(0);
    }
    b.U16(0).U32(0).U32(0);
    if (l.style) {
        b.U8(1).U8(0);
    }
}

struct Fixture {
    uint8_t teamMode = 0;
    uint8_t kind     = 3;
};

std::string WriteFile(const Layout& l, const Fixture& f = {}) {
    FileBytes b;
    char  tag[13];
    std::snprintf(tag, sizeof(tag), "REPLAY%06d", l.tag);
    b.Text(tag, 12);
    WriteGameInfo(b, l.oldHeader ? 176 : 188, f.teamMode, 0);
    WriteHeaderTail(b, 2);
    b.U32(1);  // round count
    b.U32(kSeat).U32(1);
    b.U8(kSeat).Zeros(3).U32(1).U32(640).F32(2.5f).U32(4400).U32(420).U32(0).Zeros(28);
    b.U32(2);  // events
    b.U8(kSeat).Zeros(3).U32(2).U32(6000).U8(1).Zeros(3).U32(11).U32(12).U32(13).U32(uint32_t(-1));
    b.U8(0).U8(0).U8(7).U8(0).U32(0).U32(0);
    b.U8(255).Zeros(3).U32(7).U32(9000).U8(1).Zeros(3).Zeros(16).U8(0).U8(0).U8(9).U8(0).Zeros(8);
    if (l.petSection) {
        b.U32(3001).U8(2);
    }
    WritePlayer(b, l, f.teamMode == 6, f.kind);
    return b.out;
}

// Every older layout the readers take, as the table lists them.
//   tag date    old  worn  pet  wide kind shorts trail v21 style pet  byte items baby
const Layout kLayouts[] = {
    {1, 81001, true, 15, false, true, true, true, false, false, false, false, false, 13, false},
    {5, 81101, true, 15, false, true, false, false, true, true, false, true, false, 13, false},
    {7, 81218, true, 15, false, false, false, false, true, true, true, true, true, 12, false},
    {7, 81219, false, 15, false, false, false, false, true, true, true, true, true, 13, false},
    {8, 81229, true, 15, false, false, false, false, true, true, true, true, true, 13, false},
    {8, 81230, false, 15, false, false, false, false, true, true, true, true, true, 13, false},
    {10, 100101, false, 15, true, false, false, false, true, false, true, true, true, 13, true},
    {11, 110101, false, 12, true, false, false, false, true, true, true, true, true, 13, true},
    {12, 130424, false, 20, true, false, false, false, true, true, true, true, true, 13, true},
    {12, 130425, false, 21, true, false, false, false, true, true, true, true, true, 13, true},
    {13, 130425, false, 21, true, false, false, false, true, true, true, true, true, 13, true},
};

TEST(ReplayFile, EveryOlderLayoutReadsToTheSameHeaderEventsAndPlayer) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE("tag " + std::to_string(l.tag) + ", date " + std::to_string(l.date));
        const ReplayReadResult read = ReadReplayBytes(WriteFile(l), l.date, REPLAY_TAGS_DANCE);
        ASSERT_EQ(read.status, ReplayReadStatus::Read);
        ASSERT_TRUE(read.contents);
        const ReplayContents& c = *read.contents;
        const uint8_t*        h = c.header.data();

        // The header in its 376-byte form, whichever size the file had.
        EXPECT_EQ(ReplayGetU32(h, REPLAY_INFO_PLAYERS), 1u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 44)), "room");
        EXPECT_EQ(ReplayGetU32(h, REPLAY_INFO_DATE + 12), 7u) << "the hour";
        EXPECT_EQ(ReplayGetU32(h, REPLAY_AT_EVENT_COUNT), 2u);
        EXPECT_EQ(ReplayGetU32(h, REPLAY_AT_ROUND_MUSIC), 1234u);
        EXPECT_EQ(ReplayGetU32(h, REPLAY_AT_ROUND_MUSIC + 4), 0xFFFFFFFFu);
        EXPECT_EQ(ReplayGetU32(h, REPLAY_AT_JOIN_ORDER), kSeat);
        EXPECT_EQ(ReplayGetFloat(h, REPLAY_AT_POSITIONS + 12 * kSeat), 1.5f);
        EXPECT_EQ(ReplayGetFloat(h, REPLAY_AT_POSITIONS + 12 * kSeat + 8), -2.0f);
        EXPECT_EQ(h[REPLAY_AT_COUPLES], 2);
        EXPECT_EQ(h[REPLAY_AT_COUPLES + 1], 255);
        if (l.oldHeader) {
            for (size_t i = 176; i < 188; ++i) {
                EXPECT_EQ(h[i], 0) << "byte " << i << " was not in the old block";
            }
        }
        // Tag 01: no time base, and the first three hearts are drawn at random.
        EXPECT_EQ(ReplayGetU32(h, REPLAY_AT_TIME_BASE), l.tag == 1 ? 0u : 4000u);
        EXPECT_EQ(h[REPLAY_AT_HEARTS], l.tag == 1 ? 255 : 1);
        EXPECT_EQ(h[REPLAY_AT_HEARTS + 2], l.tag == 1 ? 255 : 1);
        EXPECT_EQ(h[REPLAY_AT_HEARTS + 3], 0);

        EXPECT_EQ(c.roundCount, 1u);
        const auto& steps = c.steps[kSeat];
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0], (ReplayStep{kSeat, 1, 640, 2.5f, 4400, 420, 0}));

        ASSERT_EQ(c.events.size(), 2u);
        EXPECT_EQ(c.events[0].seat, kSeat);
        EXPECT_EQ(c.events[0].kind, 2);
        EXPECT_EQ(c.events[0].time, 6000u);
        EXPECT_EQ(c.events[0].p3, 13);
        EXPECT_EQ(c.events[0].p4, -1);
        EXPECT_EQ(c.events[0].b3, l.tag <= 4 ? 255 : 7) << "tags 01-04 have no b3";
        EXPECT_EQ(c.events[1].kind, 7);
        EXPECT_EQ(c.petKind, l.petSection ? 3001u : 0u);

        const CPlayerInfo* p = c.players[kSeat].get();
        ASSERT_NE(p, nullptr);
        for (size_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            EXPECT_EQ(c.players[seat] != nullptr, seat == kSeat);
        }
        EXPECT_EQ(TextOf(p->nickname), "dancer");
        EXPECT_EQ(p->level, 42);
        EXPECT_EQ(p->experience, 123456);
        EXPECT_EQ(p->gMoney, 5000);
        EXPECT_EQ(TextOf(p->familyName), "family");
        EXPECT_EQ(p->worn[l.worn - 1], 20000 + l.worn - 1) << "the last worn code";
        EXPECT_EQ(p->worn[l.worn], ITEM_CODE_EMPTY) << "no more than the layout holds";
        EXPECT_EQ(p->smallSpeakerCount, 8);
        EXPECT_EQ(p->playerKind, 3);
        EXPECT_EQ(p->trailItemCode, l.trail ? 100922 : ITEM_CODE_EMPTY);
        EXPECT_EQ(p->state4, l.style ? 1 : 0);
        const CAvatarInfo* pet = p->GetCarriedPet();
        ASSERT_EQ(pet != nullptr, l.pet);
        if (pet != nullptr) {
            EXPECT_EQ(pet->kind, 3001);
            EXPECT_EQ(TextOf(pet->name), "kitty");
            EXPECT_EQ(pet->stage, l.petByte ? 2 : CAvatarInfo().stage);
            EXPECT_EQ(pet->items[l.petItems - 1], 700 + l.petItems - 1);
            EXPECT_EQ(pet->state, l.tag >= 5 ? 1 : 0) << "marked shown from tag 05 on";
        }
        ASSERT_EQ(p->GetBaby() != nullptr, l.baby);
        if (l.baby) {
            EXPECT_EQ(p->GetBaby()->kind, 1100001);
            EXPECT_EQ(TextOf(p->GetBaby()->name), "bub");
            EXPECT_EQ(p->GetBaby()->items[12], 912);
        }
    }
}

TEST(ReplayFile, TagThirteenTakesAPlayerKindAboveFourAsZeroAndPetGamesKeepTheTeamByte) {
    const Layout& l = kLayouts[std::size(kLayouts) - 1];
    const auto    read = ReadReplayBytes(WriteFile(l, {.teamMode = 6, .kind = 9}), l.date,
                                         REPLAY_TAGS_DANCE);
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(read.contents->players[kSeat]->playerKind, 0);
    EXPECT_EQ(read.contents->players[kSeat]->teamByte, 3);
    EXPECT_EQ(read.contents->players[kSeat]->GetBaby()->kind, 1100001) << "read past the byte";
}

TEST(ReplayFile, TheHeaderReaderTakesTheNameDateAndConvertsOldHeaders) {
    CTempDir dir;
    struct Case {
        const char*      name;
        std::string      bytes;
        ReplayTagSet     accepted;
        ReplayReadStatus status;
        int              tag;
    };
    FileBytes untagged;
    WriteGameInfo(untagged, 188, 0, 1);
    WriteHeaderTail(untagged, 5);
    const Case cases[] = {
        {"081218120000.rec", WriteFile(kLayouts[2]), REPLAY_TAGS_DANCE, ReplayReadStatus::Read, 7},
        {"081219120000.rec", WriteFile(kLayouts[3]), REPLAY_TAGS_DANCE, ReplayReadStatus::Read, 7},
        {"081101120000.rec", WriteFile(kLayouts[1]), REPLAY_TAGS_BEAT_BATTLE, ReplayReadStatus::Read, 5},
        {"081001120000.rec", WriteFile(kLayouts[0]), REPLAY_TAGS_BEAT_BATTLE, ReplayReadStatus::UnknownTag, 1},
        {"090101000000.rec", "REPLAY000014" + std::string(400, '\0'), REPLAY_TAGS_DANCE, ReplayReadStatus::UnknownTag, 0},
        {"090101000001.rec", untagged.out, REPLAY_TAGS_DANCE | 1u, ReplayReadStatus::Read, 0},
        {"090101000002.rec", untagged.out, REPLAY_TAGS_DANCE, ReplayReadStatus::UnknownTag, 0},
        {"090101000003.rec", WriteFile(kLayouts[3]).substr(0, 200), REPLAY_TAGS_DANCE, ReplayReadStatus::Unreadable, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(dir / c.name, c.bytes);
        const ReplayHeaderResult read = ReadReplayHeader(dir / c.name, c.accepted);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.tag, c.tag);
        EXPECT_EQ(read.fileDate, ReplayFileDate(c.name));
        if (c.status == ReplayReadStatus::Read) {
            EXPECT_EQ(ReplayGetU32(read.header.data(), REPLAY_AT_ROUND_MUSIC), 1234u);
            EXPECT_EQ(ReplayGetU32(read.header.data(), REPLAY_AT_TIME_BASE), 4000u);
        } else {
            EXPECT_EQ(ReplayGetU32(read.header.data(), REPLAY_AT_ROUND_MUSIC), 0u);
        }
    }
    EXPECT_EQ(ReadReplayHeader(dir / "missing.rec", REPLAY_TAGS_DANCE).status,
              ReplayReadStatus::Unreadable);
    EXPECT_EQ(ReplayPlayKind(ReadReplayHeader(dir / "090101000001.rec", REPLAY_TAGS_DANCE | 1u).header), 1);
    EXPECT_EQ(ReplayFileDate("081218120000.rec"), 81218);
    EXPECT_EQ(ReplayFileDate("130425.rec"), 130425);
    EXPECT_EQ(ReplayFileDate("x.rec"), 0);
}

// The event and step records at their offsets, padding as zeros.
TEST(ReplayFile, EventAndStepRecordsLieAtTheirOffsets) {
    ReplayEvent e;
    e.seat = 240, e.kind = 24, e.time = 0x01020304, e.state = 1;
    e.p1 = 5, e.p2 = 6, e.p3 = 7, e.p4 = -1, e.b1 = 8, e.b2 = 9, e.b3 = 10, e.p5 = 11, e.p6 = 12;
    FileBytes expected;
    expected.U8(240).Zeros(3).U32(24).U32(0x01020304).U8(1).Zeros(3);
    expected.U32(5).U32(6).U32(7).U32(0xFFFFFFFF).U8(8).U8(9).U8(10).U8(0).U32(11).U32(12);
    std::string bytes(REPLAY_EVENT_BYTES, '\x55');
    EncodeReplayEvent(e, reinterpret_cast<uint8_t*>(bytes.data()));
    EXPECT_EQ(bytes, expected.out);
    EXPECT_EQ(DecodeReplayEvent(reinterpret_cast<const uint8_t*>(bytes.data())), e);

    const ReplayStep s{4, 9, 1200, 0.75f, 300, -2, 3};
    FileBytes            step;
    step.U8(4).Zeros(3).U32(9).U32(1200).F32(0.75f).U32(300).U32(uint32_t(-2)).U32(3).Zeros(28);
    std::string written(REPLAY_STEP_BYTES, '\x55');
    EncodeReplayStep(s, reinterpret_cast<uint8_t*>(written.data()));
    EXPECT_EQ(written, step.out);
    EXPECT_EQ(DecodeReplayStep(reinterpret_cast<const uint8_t*>(written.data())), s);
}

// --- the writer's files ----------------------------------------------------------------------

ReplayContents SampleContents(uint8_t playKind, uint8_t teamMode, bool lists) {
    ReplayContents c;
    FileBytes          info;
    WriteGameInfo(info, 188, teamMode, playKind);
    std::memcpy(c.header.data(), info.out.data(), info.out.size());
    ReplayPutU32(c.header.data(), REPLAY_AT_TIME_BASE, 3000);
    c.roundCount = 1;
    c.steps[kSeat].push_back({kSeat, 1, 10, 1.0f, 0, 500, 0});
    c.steps[kSeat].push_back({kSeat, 2, 20, 1.5f, 900, 480, 0});
    c.events.push_back({.seat = kSeat, .kind = 2, .time = 3500, .p1 = ReplayFloatBits(3.0f)});
    ReplayPutU32(c.header.data(), REPLAY_AT_EVENT_COUNT, 1);
    c.petKind = 3001;
    c.petByte = 1;
    auto player = std::make_unique<CPlayerInfo>();
    SetText(player->nickname, "runner");
    player->level         = 17;
    player->teamByte      = 2;
    player->trailItemCode = 100954;
    player->state5        = 1;
    auto pet              = std::make_unique<CAvatarInfo>();
    pet->kind             = 3002;
    player->SetPet(4, std::move(pet));
    player->SetCarriedPet(4);
    c.players[kSeat] = std::move(player);
    c.players[5]     = std::make_unique<CPlayerInfo>();
    ReplayPutU32(c.header.data(), REPLAY_INFO_PLAYERS, 2);
    if (lists) {
        ReplayKXMoveBytes a{}, b{};
        a[0] = 1, a[135] = 2, b[0] = 3;
        c.snapshots   = {{a, b}, {}};
        c.moveRecords = {b};
    }
    return c;
}

TEST(ReplayFile, TagThirteenFilesComeBackAsWritten) {
    struct Case {
        const char* name;
        uint8_t     playKind, teamMode;
        bool        lists;
    };
    for (const Case& k : {Case{"dance", 0, 0, false}, Case{"dance, pet team mode", 0, 6, false},
                          Case{"beat-battle with lists", 1, 6, true},
                          Case{"beat-battle without lists", 1, 0, false}}) {
        SCOPED_TRACE(k.name);
        const ReplayContents c     = SampleContents(k.playKind, k.teamMode, k.lists);
        const std::string    bytes = EncodeReplayFile(ViewOfReplay(c));
        EXPECT_EQ(bytes.substr(0, 12), "REPLAY000013");
        const ReplayReadResult read = ReadReplayBytes(bytes, 130425, REPLAY_TAGS_DANCE);
        ASSERT_TRUE(read.contents);
        const ReplayContents& r = *read.contents;
        EXPECT_EQ(r.header, c.header);
        EXPECT_EQ(r.events, c.events);
        EXPECT_EQ(r.petKind, 3001u);
        EXPECT_EQ(r.petByte, 1);
        if (k.playKind == 1) {
            EXPECT_EQ(r.snapshots, c.snapshots);
            EXPECT_EQ(r.moveRecords, c.moveRecords);
            EXPECT_TRUE(r.steps[kSeat].empty());
        } else {
            EXPECT_EQ(r.steps[kSeat], c.steps[kSeat]);
        }
        ASSERT_NE(r.players[kSeat], nullptr);
        ASSERT_NE(r.players[5], nullptr);
        const CPlayerInfo& p = *r.players[kSeat];
        EXPECT_EQ(TextOf(p.nickname), "runner");
        EXPECT_EQ(p.level, 17);
        EXPECT_EQ(p.trailItemCode, 100954);
        EXPECT_EQ(p.state5, 1);
        ASSERT_NE(p.GetCarriedPet(), nullptr);
        EXPECT_EQ(p.GetCarriedPet()->kind, 3002);
        EXPECT_EQ(p.GetPet(4), p.GetCarriedPet()) << "the pet keeps its place";
        // The team-mode byte only where a reader takes it: never in beat-battle files, whose
        // byte 42 is the sub-mode.
        EXPECT_EQ(p.teamByte, k.playKind != 1 && k.teamMode == 6 ? 2 : 0);
    }
}

// The writer of older layouts (for fixtures and samples) and the reader agree on every layout
// of the table: what the layout holds comes back, the rest reads as empty.
TEST(ReplayFile, EveryLayoutWrittenReadsBack) {
    ReplayContents c = SampleContents(0, 6, false);
    for (int32_t& code : c.players[kSeat]->worn) {
        code = 30000;
    }
    c.players[kSeat]->worn[20] = 30020;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE("tag " + std::to_string(l.tag) + ", date " + std::to_string(l.date));
        const std::string bytes = EncodeReplayFile(ViewOfReplay(c), l.tag, l.date);
        const auto        read  = ReadReplayBytes(bytes, l.date, REPLAY_TAGS_DANCE);
        ASSERT_TRUE(read.contents);
        const CPlayerInfo& p = *read.contents->players[kSeat];
        EXPECT_EQ(TextOf(p.nickname), "runner");
        EXPECT_EQ(p.level, 17);
        EXPECT_EQ(p.teamByte, 2);
        EXPECT_EQ(p.worn[l.worn - 1], l.worn == 21 ? 30020 : 30000);
        EXPECT_EQ(p.trailItemCode, l.trail ? 100954 : ITEM_CODE_EMPTY);
        EXPECT_EQ(p.GetCarriedPet() != nullptr, l.pet);
        EXPECT_EQ(read.contents->petKind, l.petSection ? 3001u : 0u);
        EXPECT_EQ(read.contents->steps[kSeat], c.steps[kSeat]);
    }
}

// A beat-battle file with only the move records: its snapshot count is still written, so the
// records are not read as snapshots.
TEST(ReplayFile, ABeatBattleListLeftOutIsWrittenAsAnEmptyCount) {
    const ReplayContents          c = SampleContents(1, 0, true);
    const std::vector<ReplayKXMoveBytes> records = c.moveRecords;
    ReplayFileView                  view    = ViewOfReplay(c);
    view.snapshots                          = nullptr;
    const auto onlyRecords = ReadReplayBytes(EncodeReplayFile(view), 130425, REPLAY_TAGS_DANCE);
    ASSERT_TRUE(onlyRecords.contents);
    EXPECT_TRUE(onlyRecords.contents->snapshots.empty());
    EXPECT_EQ(onlyRecords.contents->moveRecords, records);

    view           = ViewOfReplay(c);
    view.records   = nullptr;
    const auto onlySnapshots = ReadReplayBytes(EncodeReplayFile(view), 130425, REPLAY_TAGS_DANCE);
    ASSERT_TRUE(onlySnapshots.contents);
    EXPECT_EQ(onlySnapshots.contents->snapshots, c.snapshots);
    EXPECT_TRUE(onlySnapshots.contents->moveRecords.empty());
}

// --- refused files -----------------------------------------------------------------------------

// Offsets in a tag-13 file of the sample: tag, header, then the round count.
constexpr size_t kRoundsAt = 12 + REPLAY_HEADER_BYTES;
constexpr size_t kStepsAt  = kRoundsAt + 4;

void Put32(std::string& bytes, size_t at, uint32_t v) {
    ReplayPutU32(reinterpret_cast<uint8_t*>(bytes.data()), at, v);
}

TEST(ReplayFile, ABrokenFileIsRefusedWhole) {
    const std::string good = EncodeReplayFile(ViewOfReplay(SampleContents(0, 0, false)));
    ASSERT_TRUE(ReadReplayBytes(good, 130425, REPLAY_TAGS_DANCE).contents);
    const size_t eventsAt = kStepsAt + 8 + 2 * REPLAY_STEP_BYTES + 8;  // seat 2, then seat 5
    const size_t playerAt = eventsAt + 4 + REPLAY_EVENT_BYTES + 5;
    struct Case {
        const char* name;
        void (*edit)(std::string&, size_t eventsAt, size_t playerAt);
    };
    const Case cases[] = {
        {"six rounds", [](std::string& b, size_t, size_t) { Put32(b, kRoundsAt, 6); }},
        {"seven players",
         [](std::string& b, size_t, size_t) { Put32(b, 12 + REPLAY_INFO_PLAYERS, 7); }},
        {"a step block of seat 6", [](std::string& b, size_t, size_t) { Put32(b, kStepsAt, 6); }},
        {"more steps than bytes",
         [](std::string& b, size_t, size_t) { Put32(b, kStepsAt + 4, 0x10000000); }},
        {"a step of round 5",
         [](std::string& b, size_t, size_t) { Put32(b, kStepsAt + 8 + 24, 5); }},
        {"a step of seat 9", [](std::string& b, size_t, size_t) { b[kStepsAt + 8] = 9; }},
        {"more events than bytes",
         [](std::string& b, size_t e, size_t) { Put32(b, e, 0xFFFFFFFF); }},
        {"a player of seat 6", [](std::string& b, size_t, size_t p) { Put32(b, p, 6); }},
        {"a nickname without its end",
         [](std::string& b, size_t, size_t p) { b.replace(p + 4, 17, 17, 'x'); }},
        {"a pet index past the pets", [](std::string& b, size_t, size_t p) {
             Put32(b, p + 4 + 17 + 1 + 2 + 8 + 2 + 4 + 16 + 1 + 28 + 8 + 20 + 520 + 84, 16);
         }},
        {"cut inside the last player",
         [](std::string& b, size_t, size_t) { b.resize(b.size() - 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.edit(bytes, eventsAt, playerAt);
        const ReplayReadResult read = ReadReplayBytes(bytes, 130425, REPLAY_TAGS_DANCE);
        EXPECT_EQ(read.status, ReplayReadStatus::Unreadable);
        EXPECT_FALSE(read.contents);
    }
}

// Empty snapshot lists cost 4 bytes in the file and a whole list in memory: past a bound the
// file is refused, so reading never takes much more than twice the file.
TEST(ReplayFile, SnapshotListsCannotTakeMemoryFarBeyondTheFile) {
    const struct {
        const char* name;
        size_t      lists;
        bool        read;
    } cases[] = {
        {"a song's worth of lists", 2000, true},
        {"a million empty lists", 1000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayContents contents = SampleContents(1, 0, true);
        contents.snapshots.resize(c.lists);
        const std::string      bytes = EncodeReplayFile(ViewOfReplay(contents));
        const ReplayReadResult read  = ReadReplayBytes(bytes, 130425, REPLAY_TAGS_DANCE);
        EXPECT_EQ(read.contents.has_value(), c.read);
        if (read.contents) {
            EXPECT_EQ(read.contents->snapshots.size(), c.lists);
        }
    }
}

// Anything but a regular file is refused before a byte is read: a FIFO would hold the main
// thread until someone wrote to it.
TEST(ReplayFile, OnlyARegularFileIsRead) {
    const CTempDir              dir;
    const std::filesystem::path fifo = dir / "090309070500.rec";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = dir / "090309070501.rec";
    std::filesystem::create_directory(folder);
    for (const std::filesystem::path& path : {fifo, folder, std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(ReadReplayFile(path, REPLAY_TAGS_DANCE).contents);
        EXPECT_EQ(ReadReplayHeader(path, REPLAY_TAGS_DANCE).status, ReplayReadStatus::Unreadable);
    }
}

// A file past the replay limit is refused before any buffer is made for it; one at the limit
// still reads. The files are sparse: their size costs no disk.
TEST(ReplayFile, AFileLargerThanAnyReplayIsRefusedBeforeItIsRead) {
    const CTempDir    dir;
    const std::string bytes = EncodeReplayFile(ViewOfReplay(SampleContents(0, 0, false)));
    const struct {
        uint64_t size;
        bool     read;
    } cases[] = {
        {REPLAY_FILE_MAX_BYTES, true},
        {REPLAY_FILE_MAX_BYTES + 1, false},
        {uint64_t{40} << 30, false},  // would end in bad_alloc
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::filesystem::path path = dir / "130425203000.rec";
        WriteWholeFile(path, bytes);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.size)), 0) << std::strerror(errno);
        EXPECT_EQ(ReadReplayFile(path, REPLAY_TAGS_DANCE).contents.has_value(), c.read);
        // The lists still show it: its header is read alone.
        EXPECT_EQ(ReadReplayHeader(path, REPLAY_TAGS_DANCE).status, ReplayReadStatus::Read);
    }
}

// The header's event count is set from the list read, never taken from the file.
TEST(ReplayFile, TheEventCountFollowsTheListRead) {
    std::string bytes = EncodeReplayFile(ViewOfReplay(SampleContents(0, 0, false)));
    Put32(bytes, 12 + REPLAY_AT_EVENT_COUNT, 5000);
    const auto read = ReadReplayBytes(bytes, 130425, REPLAY_TAGS_DANCE);
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(ReplayGetU32(read.contents->header.data(), REPLAY_AT_EVENT_COUNT), 1u);
}

TEST(ReplayFile, OnlyAPlainNameReachesTheFolder) {
    EXPECT_TRUE(ReplayPathOfName("090309070500.rec"));
    for (const char* name :
         {"", "../x.rec", "a/b.rec", "..", "a\\b.rec", "sub\x81/x.rec", "x\x81\x01.rec"}) {
        EXPECT_FALSE(ReplayPathOfName(name)) << name;
    }
}

}  // namespace
