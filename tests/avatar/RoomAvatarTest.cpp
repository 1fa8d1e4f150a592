// The room avatar by hand: the walk masks of the scenes, steps in proportion to time, the stop
// at a point ahead, the walk and idle motions of modes and figures, emotes, chat words, pet
// and mount commands, the fairy's orbit, the zodiac effect, the couple effects, and the pet's
// name tag and expression billboards.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvatarMarks.h"
#include "2DControl/CtlLabel.h"
#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "PackBuilder.h"
#include "SceneClock.h"
#include "avatar/BillboardAnim.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "system/BillboardSet.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "world/WalkMask.h"

namespace {

// A mask of `bits` cells, all walkable but the hole.
CWalkMask FullMask(uint32_t bits, uint32_t hole = UINT32_MAX) {
    // Rounds up to whole 32-bit words: 754 * 778 = 586612 bits need 18332 words, the last one
    // partly used.
    const uint32_t        words = (bits + 31) / 32;
    // The image starts with three header words, the bit count, the word count and a zero; the
    // cells follow from index 3.
    std::vector<uint32_t> image = {bits, words, 0};
    image.resize(3 + words, 0xFFFFFFFFu);
    // The default hole, UINT32_MAX, is never below the bit count, so nothing is cleared unless a
    // caller names a cell.
    if (hole < bits) {
        // Cells are stored from the lowest bit up: cell 420165 is bit 5 of data word 13130,
        // because 13130 * 32 = 420160.
        image[3 + hole / 32] &= ~(1u << (hole % 32));
    }
    CWalkMask   mask;
    std::string error;
    EXPECT_TRUE(
        mask.ReadFrom(reinterpret_cast<const uint8_t*>(image.data()), image.size() * 4, &error))
        << error;
    return mask;
}

// Motions of the categories the tests watch, one per entry, told apart by their length:
// category * 100 + entry + 1.
constexpr int32_t kCategories[] = {0, 6, 17, 24, 25, 29, 36, 37, 44, 45, 59, 104, 105};
// Must stay below 100, or the lengths of one category would run into the next and Playing could
// not split them. Entry 25 is the highest one a test expects.
constexpr int32_t kEntries      = 27;

// Whether an expression billboard hangs on the scene root.
bool HangsOnSceneRoot(const CBillboardAnim* billboard) {
    // Walks the root's direct children and compares addresses with the billboard's set; a set hung
    // deeper in the tree would not be found. A scene manager must exist when this is called.
    for (const CSceneNode* n = g_pSceneMgr->GetRoot()->GetFirstChild(); n != nullptr;
         n                   = n->GetNextSibling()) {
        if (n == billboard->GetSet()) {
            return true;
        }
    }
    return false;
}

// The + 1 keeps category 0, entry 0 from having length zero. The largest value, 105 * 100 + 26 + 1
// = 10527, is exact in a float, so Playing gets the same whole number back.
float LengthOf(int32_t category, int32_t entry) {
    return float(category * 100 + entry + 1);
}

// Gives each test a small archive, a motion library, a clock moved by hand and a player with
// nothing worn. What the avatar asks of the screen and the sound system arrives through hooks and
// is collected in vectors, so a test can compare it with a list of expected calls.
class RoomAvatarTest : public ArchiveTest {
protected:
    // The order matters: files go into the builder before BuildAndStart, and the dress table and
    // the motions are loaded after it because they are read from the finished archive. The hooks
    // are set before a test builds its first avatar.
    void SetUp() override {
        CPackBuilder    builder;
        MotionNameTable table;
        for (const int32_t c : kCategories) {
            for (int32_t e = 0; e < kEntries; ++e) {
                const std::string name = "c" + std::to_string(c) + "_" + std::to_string(e);
                ASSERT_TRUE(builder.AddFile("Datas\\Motion\\" + name + ".mot",
                                            MotionOfLength(LengthOf(c, e)), EntryStore::Plain));
                // Both genders share the same names, so a change of gender does not change which
                // category and entry Playing reports.
                table.male[c].push_back(name);
                table.female[c].push_back(name);
            }
        }
        // A pet of kind 1000005 and its two parts.
        const std::string mesh = SquareMeshBytes();
        ASSERT_TRUE(builder.AddFile("Datas\\petavatar\\chongwu.hrc",
                                    SkeletonFileBytes(DancerBones()), EntryStore::Plain));
        for (const char* part : {"pet_hair_5.msh", "pet_bell_5.msh"}) {
            ASSERT_TRUE(
                builder.AddFile(std::string("Datas\\petavatar\\") + part, mesh, EntryStore::Plain));
        }
        // A levelled pet's run (action 2) and greeting (action 20) in the pet motion pack.
        table.stems[1000137] = "lv137";
        // Lengths 7001 and 7002 would read as category 70, which is not in kCategories, so a pet
        // motion cannot be mistaken for a figure's.
        for (const auto& [name, length] : {std::pair{"prun001_lv137", 7001.0f},
                                           std::pair{"pwin001_lv137", 7002.0f}}) {
            ASSERT_TRUE(builder.AddFile(std::string("Datas\\petmotion\\") + name + ".mot",
                                        MotionOfLength(length), EntryStore::Plain));
        }
        // Each line pairs a part's code with its mesh; both meshes were added above, so the parts
        // named here can be found.
        ASSERT_TRUE(builder.AddFile("Datas\\petdress.txt",
                                    "1020005 pet_hair_5.msh\n1010005 pet_bell_5.msh\n",
                                    EntryStore::Plain));
        BuildAndStart(builder);
        ASSERT_TRUE(LoadPetDressTable());
        m_lib.LoadAll(table);
        g_pMotionLib = &m_lib;
        RoomAvatarHooks hooks;
        // The hooks capture the fixture and read its fields when called, so a test can change
        // m_state between two avatars without setting the hooks again.
        hooks.stateId         = [this] { return m_state; };
        hooks.playSound       = [this](int32_t s) { m_sounds.push_back(s); };
        // Records the request and also passes it to the real sound manager. m_mountSounds
        // therefore shows what the avatar asked for, and m_heard what the manager chose to play,
        // which may be nothing.
        hooks.playMountSound  = [this](int32_t kind, int32_t mount, uint8_t stage) {
            m_mountSounds.push_back(kind);
            m_sound.PlayMountSE(kind, mount, stage);
        };
        hooks.setUISwitch = [this](int32_t value) { m_switches.push_back(value); };
        hooks.playVoice       = [this](const char* path) { m_voices.push_back(path); };
        hooks.enableHeldControl = [this](bool on) { m_heldControl.push_back(on); };
        hooks.makeNameTag     = []() -> std::unique_ptr<IAvatarNameTag> {
            return std::make_unique<Ctl2D::CCtlAvatarNameTag>();
        };
        SetRoomAvatarHooks(std::move(hooks));
        m_sound.SetEffectListener([this](int index) { m_heard.push_back(index); });
        // A fixed seed makes the draws from this generator the same on each run, which the tests
        // that count random outcomes depend on.
        CrtSrand(7);
        for (int32_t& code : m_player.worn) {
            code = ITEM_CODE_EMPTY;
        }
    }
    // The hooks hold a pointer to this fixture, so they are replaced before it goes away. The
    // global library pointer is cleared before the library behind it is released.
    void TearDown() override {
        ClearDressTables();
        SetRoomAvatarHooks({});
        g_pMotionLib = nullptr;
        m_lib.Release();
    }

    // Builds an avatar from the player's present state, so a test sets the player's fields first.
    // The mask is passed by pointer; callers declare it before the avatar so that it outlives it.
    std::unique_ptr<CRoomAvatar> Avatar(uint8_t scene, const CWalkMask* mask = nullptr) {
        // Each figure on its own skeleton: the motion player belongs to the skeleton.
        CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
        auto                      avatar =
            std::make_unique<CRoomAvatar>(&m_player, CreateAvatarModel(skeleton), mask, scene);
        // Drops the reference this function holds, but not before the model has been built on the
        // skeleton; after this the skeleton lives by the references others hold.
        skeleton->Release();
        return avatar;
    }

    // The player carries a small pet of kind 1000005, named `name`, wearing nothing; its record.
    CAvatarInfo* CarryPet(const char* name = "") {
        auto pet  = std::make_unique<CAvatarInfo>();
        pet->kind = 1000005;
        for (int32_t& code : pet->items) {
            code = ITEM_CODE_EMPTY;
        }
        std::snprintf(pet->name, sizeof pet->name, "%s", name);
        // The raw pointer is taken before the move empties `pet`. It stays usable as long as the
        // player keeps this record, and tests use it to change the kind, stage or name later.
        CAvatarInfo* const record = pet.get();
        m_player.SetPet(0, std::move(pet));
        m_player.SetCarriedPet(0);
        return record;
    }

    // The category and entry the model plays, or {-1, -1}.
    static std::pair<int32_t, int32_t> Playing(const CRoomAvatar& avatar) {
        // Undoes LengthOf: a motion of length 3726 gives n = 3725, which splits into category 37
        // and entry 25.
        const CMotionPlayer* p = avatar.GetModel()->GetHierarchy()->GetMotionPlayer();
        if (p->GetMotion() == nullptr) {
            return {-1, -1};
        }
        const int32_t n = int32_t(p->GetMotion()->GetLength()) - 1;
        return {n / 100, n % 100};
    }

    // Declared before the library, the player and the sound manager, so it is destroyed after
    // them.
    CResourceMgr             m_resources;
    CMotionLib               m_lib;
    CTestSceneClock          m_clock{1000, 16};
    CPlayerInfo              m_player;
    // The screen state the stateId hook reports. With 6 a carried pet gets its model; the
    // expression test sets 27 to see it refused.
    int32_t                  m_state       = 6;
    CRoomData                m_room;  // the last walker's seat says whose stop it is
    std::vector<int32_t>     m_sounds, m_mountSounds, m_switches;
    CSoundMgr                m_sound;  // no device: its listener hears what would play
    std::vector<int>         m_heard;
    std::vector<std::string> m_voices;
    std::vector<bool>        m_heldControl;
};

// Each row gives a world position, while its name gives the coordinate within the floor. In scene
// 52 the two differ by 468 in X: -423 + 468 = 45 and 252 + 468 = 720. In scenes 46 to 48 they
// differ by 278: 270 + 278 = 548. The rows sit on both sides of a limit, so an off-by-one in
// either direction fails.
TEST_F(RoomAvatarTest, WalkMasksBoundEachSceneByItsTable) {
    // The mask has every cell set, so a false result for scene 52 must come from the range check
    // or from the absent mask, not from a cell.
    const CWalkMask mask52 = FullMask(754 * 778);
    // Rows are 548 cells wide. Without a check on X, column 548 would read the first cell of the
    // next row, which is set here, and wrongly count as floor.
    const CWalkMask mask46 = FullMask(2000 * 548);
    // The switch belongs to the class and not to an avatar, so it is put back after the table;
    // otherwise it would carry over into later tests.
    CRoomAvatar::SetWalkTrace(true);
    struct Case {
        const char*      name;
        uint8_t          scene;
        const CWalkMask* mask;
        float            x, z;
        bool             walkable;
    } const cases[] = {
        {"scene 52, X 45 is the first column", 52, &mask52, -423.0f, 0.0f, true},
        {"scene 52, X 44.5 is off the floor", 52, &mask52, -423.5f, 0.0f, false},
        {"scene 52, X 720 is past the last column", 52, &mask52, 252.0f, 0.0f, false},
        {"scene 52 without a mask", 52, nullptr, 0.0f, 0.0f, false},
        {"scene 44, inside the rectangle", 44, nullptr, -257.4f + 100, 47.0f - 100, true},
        {"scene 44, Z 199 is outside", 44, nullptr, 0.0f, 48.0f, false},
        {"scene 45, X 796 is outside", 45, nullptr, 231.6f, 0.0f, false},
        {"scenes 46-48: X 548 is not the next row", 47, &mask46, 270.0f, 0.0f, false},
        {"scenes 46-48: X 547 is the row's last cell", 47, &mask46, 269.0f, 0.0f, true},
        {"an unknown scene walks nowhere", 255, &mask52, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto avatar = Avatar(c.scene, c.mask);
        EXPECT_EQ(avatar->IsWalkableAt(c.x, 0.0f, c.z), c.walkable);
    }
    CRoomAvatar::SetWalkTrace(false);

    // A cleared cell is unwalkable inside the ranges, and its neighbour in the row is not.
    const CWalkMask holed  = FullMask(754 * 778, 540 * 778 + 45);
    // X -423 is column 45 and Z 0.5 falls in row 540 of 778 cells, the cell cleared above. One
    // unit further in X is column 46 of the same row, still set.
    const auto      avatar = Avatar(52, &holed);
    EXPECT_FALSE(avatar->IsWalkableAt(-423.0f, 0.0f, 0.5f));
    EXPECT_TRUE(avatar->IsWalkableAt(-422.0f, 0.0f, 0.5f));
}

// Walks one avatar through a step, a clock wrap, a turn and two stops. The position carries over
// from one part to the next, so the parts cannot be reordered.
TEST_F(RoomAvatarTest, AStepIsTimeTimesSpeedAndAStopAheadEndsExactlyThere) {
    const CWalkMask mask   = FullMask(754 * 778);
    const auto      avatar = Avatar(52, &mask);
    avatar->SetPosition(0.0f, 0.0f, 0.0f);
    avatar->StartWalk(3);
    // The expected entry is copied from the actual one, so this checks the category alone and
    // leaves open which entry of it plays.
    EXPECT_EQ(Playing(*avatar), (std::pair{6, Playing(*avatar).second}));
    // The plain walk covers 0.06 units per tick, so 50 ticks give 3 units; direction 3 leads
    // towards positive X.
    m_clock.Advance(50);
    avatar->UpdateWalk();
    EXPECT_FLOAT_EQ(avatar->position.x, 3.0f);
    EXPECT_FLOAT_EQ(avatar->yawDegrees, 270.0f);

    // A clock that wrapped still gives the time between the two ticks.
    avatar->lastWalkTick = 0xFFFFFFF0u;
    // The unsigned difference 0x10 - 0xFFFFFFF0 is 0x20, or 32 ticks, worth 1.92 units. A signed
    // or widened subtraction would give a huge step instead.
    m_clock.Set(0x10);
    avatar->UpdateWalk();
    EXPECT_FLOAT_EQ(avatar->position.x, 3.0f + 32 * 0.06f);

    // Turning while walking freely keeps the walk motion running.
    const CMotionPlayer* player = avatar->GetModel()->GetHierarchy()->GetMotionPlayer();
    // Direction 0 leads towards positive Z, so the stop set up below, at Z 10, lies 2 units ahead
    // of the walker at Z 8.
    avatar->StartWalk(0);
    EXPECT_EQ(avatar->direction, 0);
    avatar->position.z = 8.0f;
    m_room.m_ownSeat     = 0;
    m_room.m_ownWalkSeat = 1;  // another seat's stop, reported at its point
    const Vec3 stop{avatar->position.x, 0.0f, 10.0f};
    avatar->StopWalkAt(&stop);
    // A stop that is still ahead is stored as a target and the walk goes on; the next UpdateWalk
    // is what ends it.
    EXPECT_EQ(avatar->hasStopTarget, 1);
    m_clock.Advance(50);  // 3 units: past the stop
    avatar->UpdateWalk();
    // A full step would reach 8 + 3 = 11. The walker is set on the stop itself, so the comparison
    // is exact and not a float tolerance.
    EXPECT_EQ(avatar->position.z, 10.0f);
    EXPECT_EQ(avatar->walkState, 0);
    EXPECT_EQ(Playing(*avatar).first, 0);
    // The idle motion must be running after the stop; a player left halted would freeze the figure
    // in its last pose.
    EXPECT_TRUE(player->IsPlaying());

    // A stop behind the walker ends the walk where it stands.
    avatar->StartWalk(0);
    const Vec3 behind{0.0f, 0.0f, 5.0f};
    // Now the stop belongs to the player's own seat, since both seats are 0. The walker stands at
    // Z 10 and is not pulled back to 5.
    m_room.m_ownWalkSeat = 0;
    avatar->StopWalkAt(&behind);
    EXPECT_EQ(avatar->walkState, 0);
    EXPECT_EQ(avatar->position.z, 10.0f);
}

// Scene 255 has no floor, so the step of 500 ticks, 30 units at the plain speed, is refused. Only
// the position is held: the walk state stays 1 and the figure still turns to its direction.
TEST_F(RoomAvatarTest, UnwalkableGroundHoldsTheWalkerInPlace) {
    const auto avatar = Avatar(255);
    avatar->SetPosition(1.0f, 0.0f, 2.0f);
    avatar->StartWalk(1);
    m_clock.Advance(500);
    avatar->UpdateWalk();
    EXPECT_EQ(avatar->position.x, 1.0f);
    EXPECT_EQ(avatar->walkState, 1);
    EXPECT_FLOAT_EQ(avatar->yawDegrees, 90.0f);
}

// Walk and idle depend on two player fields together, the figure choice and the special flags. A
// figure replaces the plain pair 6 and 0 with 29 and 17, a flag brings its own pair, and when both
// are set the figure's walk wins.
TEST_F(RoomAvatarTest, ModesAndFiguresChooseTheWalkAndIdle) {
    const CWalkMask mask = FullMask(754 * 778);
    struct Case {
        const char* name;
        int8_t      figure;  // -1 none
        int32_t     flag;    // a special flag set, -1 none
        int32_t     walk, idle;
        float       speed;
    } const cases[] = {
        {"plain", -1, -1, 6, 0, 3.0f},
        {"figure 1", 1, -1, 29, 17, 3.0f},
        {"figure 3", 3, -1, 6, 0, 3.0f},
        {"figure 1 on a mode entry walks on when it stops", 1, 3, 29, 29, 3.0f},
        {"flag 3 is entry 5", -1, 3, 104, 105, 3.0f},
        {"flag 1 is entry 2 and runs", -1, 1, 59, 0, 5.0f},
        {"a figure never runs", 2, 1, 29, 17, 3.0f},
        {"flag 0 seats: entries 0 and 7", -1, 0, 44, 45, 3.0f},
        {"figure index 9 is no figure", 9, -1, 6, 0, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x80 stands for no figure. The last row passes 9 instead, a number outside the known
        // figures, and must end up with the plain motions as well.
        m_player.motionChoice = c.figure < 0 ? 0x80 : uint8_t(c.figure);
        // The player is shared by all rows, so a flag left from the row before would change the
        // next row's motions.
        std::memset(m_player.specialFlags, 0, sizeof(m_player.specialFlags));
        if (c.flag >= 0) {
            m_player.specialFlags[c.flag] = 9;  // any nonzero value counts as set
        }
        const auto avatar = Avatar(52, &mask);
        EXPECT_EQ(avatar->WalkCategory(), c.walk);
        EXPECT_EQ(avatar->IdleCategory(), c.idle);
        avatar->StartWalk(2);
        EXPECT_EQ(Playing(*avatar).first, c.walk);
        m_clock.Advance(100);
        // The speed is read after an update, when the walk has run a step: 5 for flag 1 without a
        // figure, 3 for the same flag with one.
        avatar->UpdateWalk();
        EXPECT_FLOAT_EQ(avatar->walkSpeed, c.speed);
        // A stop at the walker's own position has no distance left to cover, so the walk ends at
        // once and the idle motion can be checked without another update.
        avatar->StopWalkAt(&avatar->position);
        EXPECT_EQ(Playing(*avatar).first, c.idle);
    }
}

// An emote's number is not always its entry: 25 and 26 share entry 25 and differ in sound, and 34
// plays entry 13 with no sound but with an effect.
TEST_F(RoomAvatarTest, EmotesPlayTheirEntriesSoundsAndEffects) {
    CEmitterRecorder recorder;
    struct Case {
        int32_t emote;
        int32_t entry;
        int32_t sound;   // -1 none
        int32_t effect;  // on emitter 1, -1 none
    } const cases[] = {
        {25, 25, 341, -1},  {26, 25, 342, -1}, {34, 13, -1, 585},
        {16, 16, 254, 197}, {3, 3, 192, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emote);
        m_sounds.clear();
        recorder.calls.clear();
        const auto avatar = Avatar(52);
        avatar->PlayEmote(c.emote, 0);
        EXPECT_EQ(Playing(*avatar), (std::pair{37, c.entry}));
        EXPECT_EQ(avatar->oneShotBusy, 1);
        EXPECT_EQ(m_sounds, c.sound < 0 ? std::vector<int32_t>{} : std::vector{c.sound});
        bool created = false;
        // Building the avatar may use emitters too, so the whole record is searched for a creation
        // with this effect's number on emitter 1, not just the last call.
        for (const EmitterCall& call : recorder.calls) {
            created = created || (call.kind == EmitterCall::Create && call.number == c.effect &&
                                  call.emitter == &avatar->GetEmitter(1));
        }
        EXPECT_EQ(created, c.effect >= 0);
        // A second emote waits for the first.
        avatar->PlayEmote(17, 0);
        EXPECT_EQ(Playing(*avatar), (std::pair{37, c.entry}));
    }
}

// The flag lets the Chinese word be found as well; ASCII words and signs are found with either
// value. A word must match as a whole, so "going" does not count as "go". The index found is also
// the entry of the motion played.
TEST_F(RoomAvatarTest, ChatWordsFoldOnlyAsciiCaseAndPlayWithTheirVoice) {
    EXPECT_EQ(CRoomAvatar::FindChatWord("GO", true), 0);
    EXPECT_EQ(CRoomAvatar::FindChatWord("go", true), 0);
    EXPECT_EQ(CRoomAvatar::FindChatWord(Gbk("走"), true), 0);
    EXPECT_EQ(CRoomAvatar::FindChatWord(Gbk("走"), false), -1);
    EXPECT_EQ(CRoomAvatar::FindChatWord("@ @", true), 5);
    EXPECT_EQ(CRoomAvatar::FindChatWord("-_-||", false), 6);
    EXPECT_EQ(CRoomAvatar::FindChatWord("Kick", false), 7);
    EXPECT_EQ(CRoomAvatar::FindChatWord("going", true), -1);

    // Gender 1 goes with the voice file, and without a figure the words play from category 24.
    m_player.gender   = 1;
    const auto avatar = Avatar(52);
    avatar->PlayChatWordMotion("go");
    EXPECT_EQ(Playing(*avatar), (std::pair{24, 0}));
    EXPECT_EQ(m_voices, std::vector<std::string>{"SE\\MAN_0.wav"});
    m_player.gender       = 0;
    // With figure 1 the words come from category 25; "kick" has index 7 and so plays entry 7.
    m_player.motionChoice = 1;
    const auto figure     = Avatar(52);
    figure->PlayChatWordMotion("kick");
    EXPECT_EQ(Playing(*figure), (std::pair{25, 7}));
    EXPECT_EQ(m_voices.size(), 1u);  // index 7 has no voice
}

// A command for a small pet occupies the pet alone, while one for a mount occupies the rider too,
// because the two move together. The busy flags checked at the end of each half show this.
TEST_F(RoomAvatarTest, PetsObeyTheirCodesAndMountsTheirWords) {
    uint8_t code  = 0;
    int32_t index = 0;
    ASSERT_TRUE(CRoomAvatar::FindPetCommand(Gbk("做动作2"), &code, &index));
    EXPECT_EQ(code, 10);
    ASSERT_TRUE(CRoomAvatar::FindPetCommand("WALK", &code, &index));
    EXPECT_EQ(code, 1);
    // A word can be known and still carry no command: the lookup succeeds, and the code tells the
    // caller there is nothing to obey.
    ASSERT_TRUE(CRoomAvatar::FindPetCommand(Gbk("欢庆"), &code, &index));
    EXPECT_EQ(code, ROOM_AVATAR_NO_COMMAND);

    auto pet  = std::make_unique<CAvatarInfo>();
    pet->kind = 1000005;
    m_player.SetPet(0, std::move(pet));
    m_player.SetCarriedPet(0);
    const auto avatar = Avatar(52);
    avatar->OnPetCommandWord(Gbk("悲伤"));  // code 11: nothing for a small pet
    EXPECT_EQ(avatar->petBusy, 0);
    // Set by hand to show that an accepted command ends a walk in progress. The refused word
    // before it left petBusy at 0.
    avatar->walkState = 1;
    avatar->OnPetCommandWord(Gbk("做动作2"));
    EXPECT_EQ(avatar->petBusy, 1);
    EXPECT_EQ(avatar->walkState, 0);
    EXPECT_EQ(avatar->oneShotBusy, 0);

    // The kind is changed before the second avatar is built, because the rider's seated flag is
    // already expected right after construction.
    m_player.GetCarriedPet()->kind = 1000130;
    const auto rider               = Avatar(52);
    EXPECT_EQ(rider->modeFlags[ROOM_AVATAR_SEATED], 1);
    rider->OnPetCommandWord(Gbk("抱"));
    // The hook was called once with kind 1, yet the sound manager played nothing: which mounts
    // have a voice is decided behind the hook and not by the avatar.
    EXPECT_EQ(m_mountSounds, std::vector<int32_t>{1});
    EXPECT_TRUE(m_heard.empty()) << "a mount without voices is silent";
    EXPECT_EQ(rider->modeFlags[ROOM_AVATAR_SEATED], 0);
    EXPECT_EQ(rider->petBusy, 1);
    EXPECT_EQ(rider->oneShotBusy, 1);
}

// The two voiced mounts say their words with their own files, the stage choosing one.
TEST_F(RoomAvatarTest, VoicedMountsPlayTheirWordsSounds) {
    struct Case {
        const char*        word;
        int32_t            kind;
        uint8_t            stage;
        std::vector<int>   heard;
    };
    const Case cases[] = {
        {"悲伤", 1000122, 2, {162}}, {"求爱", 1000123, 1, {178}}, {"倒", 1000122, 3, {165}},
        {"OTL", 1000123, 2, {151}},  {"高兴", 1000122, 1, {171}}, {"怒", 1000123, 3, {173}},
        {"抱", 1000122, 2, {156}},   {"再见", 1000122, 2, {}},    {"胜利", 1000123, 2, {}},
    };
    CarryPet();
    for (const Case& c : cases) {
        m_player.GetCarriedPet()->kind  = c.kind;
        m_player.GetCarriedPet()->stage = c.stage;
        m_heard.clear();
        // The avatar lives for this statement alone, so each row gets a fresh one that is not
        // still busy with the previous command.
        Avatar(52)->OnPetCommandWord(Gbk(c.word));
        EXPECT_EQ(m_heard, c.heard) << c.word << " " << c.kind;
    }
}

// A levelled pet runs and obeys with the motions of the pet pack, whichever pack the screen
// used last.
TEST_F(RoomAvatarTest, LevelledPetsTakeTheirRunAndCommandsFromThePetPack) {
    CAvatarInfo* const pet    = CarryPet();
    // Built while the pet is of kind 1000005, whose meshes are in the archive. The kind is changed
    // afterwards, so the motions must be chosen from the record as it is when they start.
    const auto         avatar = Avatar(52);
    ASSERT_NE(avatar->GetPetModel(), nullptr);
    pet->kind                         = 1000137;
    const CMotionPlayer* const player = avatar->GetPetModel()->GetHierarchy()->GetMotionPlayer();
    // Reads the raw length, since the pet's motions lie outside the category scheme; -1 means that
    // no motion is set.
    const auto playing = [player] {
        return player->GetMotion() != nullptr ? player->GetMotion()->GetLength() : -1.0f;
    };
    // Makes the figure's motion pack current on purpose. A lookup that relied on the current pack
    // would miss the pet's files.
    SetCurrentPack("Datas\\Motion.bin");
    avatar->StartWalk(0);
    EXPECT_EQ(playing(), 7001.0f) << "the run";
    avatar->StopWalkAt(&avatar->position);
    avatar->OnPetCommandWord(Gbk("问候"));
    EXPECT_EQ(playing(), 7002.0f) << "the greeting";
    // The current pack is shared state, so it is restored for whatever runs next.
    ResetCurrentPack();
}

// The fairy starts straight above the owner, where the horizontal distance is zero and has no
// direction to normalise. A division by it would show as an angle that is not finite.
TEST_F(RoomAvatarTest, TheFairyCirclesWithinItsBoundsEvenFromItsOwnersSpot) {
    m_player.constellationMark = 3;
    const auto avatar          = Avatar(52);
    avatar->fairyPosition      = avatar->position + Vec3{0.0f, 50.0f, 0.0f};  // on the owner
    for (int32_t step = 0; step < 400; ++step) {
        // Every seventh step, 58 of the 400, lasts 3000 ticks instead of 40, so that a single long
        // frame cannot carry the fairy past its limits.
        m_clock.Advance(step % 7 == 0 ? 3000 : 40);
        const float angle = avatar->StepFairyWander(step % 2 == 0 ? 1.0f : -1.0f);
        ASSERT_TRUE(std::isfinite(angle)) << step;
        const Vec3  d = avatar->fairyPosition - avatar->position;
        const float r = std::sqrt(d.x * d.x + d.z * d.z);
        // The ring is 5 to 25 units around the owner, measured in X and Z alone. The small margin
        // covers float rounding; the height is checked without one.
        ASSERT_GE(r, 5.0f - 1e-3f) << step;
        ASSERT_LE(r, 25.0f + 1e-3f) << step;
        ASSERT_GE(avatar->fairyPosition.y, 30.0f) << step;
        ASSERT_LE(avatar->fairyPosition.y, 70.0f) << step;
    }
}

// The couple pose holds the figure; once it has played the screen's held control is given
// back. Other one-shot motions leave that control alone.
TEST_F(RoomAvatarTest, TheCouplePoseGivesTheHeldControlBackWhenItEnds) {
    const auto     avatar = Avatar(52);
    CMotionPlayer* player = avatar->GetModel()->GetHierarchy()->GetMotionPlayer();
    avatar->StartCoupleEffect(101198, 0);
    EXPECT_EQ(Playing(*avatar), std::make_pair(37, 15));
    EXPECT_EQ(m_switches, std::vector<int32_t>{0}) << "the pose clears the UI manager's switch";
    avatar->UpdateMotion();
    EXPECT_TRUE(m_heldControl.empty()) << "not while the pose plays";
    // Stands in for the motion reaching its end, without advancing the clock by its full length.
    player->Stop();
    avatar->UpdateMotion();
    EXPECT_EQ(m_heldControl, std::vector<bool>{true});
    EXPECT_EQ(avatar->couplePoseBusy, 0);
    EXPECT_EQ(avatar->oneShotBusy, 0);

    // An emote is also a one-shot and ends the same way, but the list must keep its single entry
    // from the pose.
    avatar->PlayEmote(3, 1);
    player->Stop();
    avatar->UpdateMotion();
    EXPECT_EQ(m_heldControl.size(), 1u);
}

// Mark 5 shows its sign as effect 215 on emitter 10, not as a fairy model. The couple item then
// runs on time: emitter 5 first, 6 and 7 once 600 ticks have passed, and all over at 600 + 7400 =
// 8000.
TEST_F(RoomAvatarTest, ZodiacSignsAreEffectsAndCoupleItemsShowTheirPairs) {
    CEmitterRecorder recorder;
    m_player.constellationMark = 5;
    const auto avatar          = Avatar(52);
    EXPECT_EQ(avatar->GetFairyModel(), nullptr);
    EXPECT_EQ(avatar->GetEmitter(10).GetNumber(), 215);
    const EmitterCall* placed = recorder.LastPlacement(&avatar->GetEmitter(10));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->position.x, 6.0f);
    EXPECT_EQ(placed->position.y, 10.0f);
    EXPECT_EQ(placed->scale.x, 3.5f);

    m_player.constellationMark = 200;  // no sign: no fairy at all
    EXPECT_FALSE(Avatar(52)->GetEmitter(10).IsCreated());

    avatar->StartCoupleEffect(100930, 0);
    EXPECT_TRUE(m_switches.empty()) << "only the pose touches the switch";
    avatar->UpdateStatusEffects();
    EXPECT_EQ(avatar->GetEmitter(5).GetNumber(), 70);
    EXPECT_FALSE(avatar->GetEmitter(6).IsCreated());
    m_clock.Advance(600);
    avatar->UpdateStatusEffects();
    EXPECT_EQ(avatar->GetEmitter(6).GetNumber(), 68);
    EXPECT_EQ(avatar->GetEmitter(7).GetNumber(), 69);
    m_clock.Advance(7400);
    avatar->UpdateStatusEffects();
    EXPECT_EQ(avatar->coupleActive, 0);
    // Emitters 5 to 8 belong to the couple effect and must all be gone. Emitter 10, which carries
    // the sign, is left out of the check.
    for (int32_t i = 5; i <= 8; ++i) {
        EXPECT_FALSE(avatar->GetEmitter(i).IsCreated()) << i;
    }
}

// An expression runs as a sequence of steps driven by UpdatePetExpression. The request flag stays
// set until the sequence ends, and step 1 is where it waits before starting.
TEST_F(RoomAvatarTest, PetExpressionsDrawFromTheirValuesAndEndWithoutACandidate) {
    CSceneMgr scene;  // outlives the avatars, whose billboards hang on its root
    CarryPet();
    m_state = 27;  // the star agency makes no companions
    EXPECT_EQ(Avatar(52)->GetPetModel(), nullptr);
    m_state           = 6;
    const auto avatar = Avatar(52);
    ASSERT_NE(avatar->GetPetModel(), nullptr);
    // Starts a request and feeds it frames of 100 ticks until it is finished. The limit of 200
    // frames, 20000 ticks, keeps the loop from hanging when the request just waits, as it does
    // with the values 50 and 50.
    const auto run = [&](int32_t a, int32_t b) {
        avatar->petValueA      = a;
        avatar->petValueB      = b;
        avatar->petExprRequest = 1;
        for (int32_t frame = 0; frame < 200 && avatar->petExprRequest != 0; ++frame) {
            m_clock.Advance(100);
            avatar->UpdatePetExpression();
        }
    };

    const CBillboardAnim* const intro = avatar->GetExprBillboard(true, 2);
    const CBillboardAnim* const shown = avatar->GetExprBillboard(true, 1);
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(HangsOnSceneRoot(intro));
    EXPECT_FALSE(HangsOnSceneRoot(shown));

    run(50, 50);  // content: nothing shows and the request waits
    EXPECT_EQ(avatar->petExprRequest, 1);
    EXPECT_EQ(avatar->petExprStep, 1);
    EXPECT_FALSE(HangsOnSceneRoot(intro));

    // A running sequence hangs both billboards on the scene; its end takes them down.
    avatar->petValueA = 10;
    // The request from the run above is still waiting, so lowering value A to 10 is enough for
    // this one update to begin the sequence.
    avatar->UpdatePetExpression();
    EXPECT_EQ(avatar->petExprStep, 2);
    EXPECT_TRUE(HangsOnSceneRoot(intro));
    EXPECT_TRUE(HangsOnSceneRoot(shown));
    run(10, 95);
    EXPECT_FALSE(HangsOnSceneRoot(intro));
    EXPECT_FALSE(HangsOnSceneRoot(shown));
    // The finished sequence may have played a sound, which must not count against the next run.
    m_sounds.clear();

    run(50, -1);  // no candidate at all: the sequence ends instead of drawing from none
    EXPECT_EQ(avatar->petExprRequest, 0);
    EXPECT_EQ(avatar->petExprStep, 1);
    EXPECT_TRUE(m_sounds.empty());

    std::map<int32_t, int32_t> sounds;
    for (int32_t i = 0; i < 20; ++i) {
        m_sounds.clear();
        run(10, 95);  // candidates 1 (content) and 4 (sound 141)
        EXPECT_EQ(avatar->petExprRequest, 0);
        // Counts each run by its first sound, with 0 for a run without one.
        ++sounds[m_sounds.empty() ? 0 : m_sounds[0]];
    }
    EXPECT_GT(sounds[0], 0);
    EXPECT_GT(sounds[141], 0);
    // Reading sounds[0] and sounds[141] has already created both keys, so a size of 2 means that
    // no third sound ever came up.
    EXPECT_EQ(sounds.size(), 2u);

    // An avatar dying mid-sequence takes its billboards off the scene.
    avatar->petExprRequest = 1;
    // Value A is still 10 from the last run, so the sequence starts at once and hangs its
    // billboards.
    avatar->UpdatePetExpression();
    ASSERT_TRUE(HangsOnSceneRoot(intro));
    auto other            = Avatar(52);
    other->petExprRequest = 1;
    other->petValueA      = 10;
    other->UpdatePetExpression();
    const CBillboardAnim* const otherIntro = other->GetExprBillboard(true, 2);
    ASSERT_TRUE(HangsOnSceneRoot(otherIntro));
    other.reset();
    EXPECT_TRUE(HangsOnSceneRoot(intro));  // the neighbour's stay
    // Two remain, the intro and the shown billboard of the surviving avatar; both of the other's
    // must have gone with it.
    int32_t hung = 0;
    for (const CSceneNode* n = scene.GetRoot()->GetFirstChild(); n != nullptr;
         n                   = n->GetNextSibling()) {
        ++hung;
    }
    EXPECT_EQ(hung, 2);
}

// One avatar goes through all the rows, because an unknown stage keeps the height of the row
// before it. The order of the rows is therefore part of the test.
TEST_F(RoomAvatarTest, ExpressionBillboardsStandOverThePetByItsStage) {
    CSceneMgr          scene;
    CAvatarInfo* const record = CarryPet();
    const auto avatar = Avatar(52);
    ASSERT_NE(avatar->GetPetModel(), nullptr);
    // With no placement pending, Update leaves the pet at the position set by hand below.
    avatar->petPlacePending = 0;
    avatar->petPosition     = {10.0f, 2.0f, -30.0f};
    struct Case {
        int32_t kind;
        uint8_t stage;
        float   height;  // over the pet; an unknown stage leaves them at the last case's
    };
    // For the small pet the height is 30 + 10 * stage: 30, 40, 50 and 60 for stages 0 to 3. Stage
    // 4 follows stage 1 and so keeps 40. Kind 1000140 gives 60 even at stage 9, while 1000141 goes
    // by its stage and keeps 50.
    const Case cases[] = {{1000005, 0, 30}, {1000005, 3, 60}, {1000005, 1, 40},
                          {1000005, 4, 40}, {1000137, 1, 60}, {1000005, 2, 50},
                          {1000140, 9, 60}, {1000141, 2, 50}, {1000141, 9, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " stage " << int(c.stage));
        record->kind  = c.kind;
        record->stage = c.stage;
        avatar->Update();
        const Vec3 shown = *avatar->GetExprBillboard(true, 1)->GetPosition();
        const Vec3 intro = *avatar->GetExprBillboard(true, 2)->GetPosition();
        EXPECT_FLOAT_EQ(shown.x, 10.0f);
        EXPECT_FLOAT_EQ(shown.y, 2.0f + c.height);
        EXPECT_FLOAT_EQ(shown.z, -30.01f);  // just before the intro, so it draws over it
        EXPECT_FLOAT_EQ(intro.y, 2.0f + c.height);
        EXPECT_FLOAT_EQ(intro.z, -30.0f);
    }
}

// The tag object is made once and kept: losing the pet hides it, and a new pet gives it a new
// name. Its window hangs on a screen the avatar does not own, so the avatar has to take it out
// before it dies.
TEST_F(RoomAvatarTest, ThePetNameTagIsMadeOnceFollowsTheHeadAndLeavesItsScreen) {
    CAvatarInfo* const record = CarryPet("Mimi");
    Ctl2D::CCtlStatic screen;
    auto              avatar = Avatar(52);
    EXPECT_EQ(avatar->GetBabyNameTag(), nullptr);  // no baby, no tag
    CRoomAvatarNameTag* const tag = avatar->GetPetNameTag();
    ASSERT_NE(tag, nullptr);
    // The cast holds because the fixture's makeNameTag hook creates exactly this control type.
    auto* const view = static_cast<Ctl2D::CCtlAvatarNameTag*>(tag->GetView());
    ASSERT_NE(view, nullptr) << "the hook's control draws it";
    Ctl2D::CCtlWindow* const window = view->GetWindow();
    screen.AddChild(window);
    const auto* label = static_cast<const Ctl2D::CCtlLabel*>(window->GetFirstChild());
    ASSERT_EQ(label, view->GetLabel());
    EXPECT_EQ(label->GetText(), "Mimi");
    EXPECT_EQ(tag->GetName(), "Mimi");
    EXPECT_EQ(label->GetTextColour(), 0xFF2B2B2Bu);
    EXPECT_TRUE(window->IsShown());

    avatar->Update();
    int32_t head[2];
    avatar->GetPetHeadScreenPos(head);
    // The window's corner lies 60 pixels left of the head's point and 20 above it; the tag keeps
    // the same position as its window.
    EXPECT_EQ(window->m_x, float(head[0] - 60));
    EXPECT_EQ(window->m_y, float(head[1] - 20));
    EXPECT_EQ(tag->GetX(), window->m_x);
    EXPECT_EQ(tag->GetY(), window->m_y);

    const uint8_t off = 0, on = 1;
    avatar->SetNameTagVisible(&off);
    EXPECT_FALSE(window->IsShown());
    EXPECT_FALSE(tag->IsShown());
    // A null pointer brings no change: the tag was hidden just before and stays hidden.
    avatar->SetNameTagVisible(nullptr);
    EXPECT_FALSE(window->IsShown());
    avatar->SetNameTagVisible(&on);
    EXPECT_TRUE(window->IsShown());

    // A new pet renames the same tag, which shows again.
    std::memcpy(record->name, "Bobo\0", 5);
    avatar->DestroyPet();
    EXPECT_FALSE(window->IsShown());
    avatar->CreatePet();
    // The same pointer as before shows that the tag was reused. Its window is still the child of
    // the screen, so nothing has to be attached again.
    EXPECT_EQ(avatar->GetPetNameTag(), tag);
    EXPECT_EQ(label->GetText(), "Bobo");
    EXPECT_TRUE(window->IsShown());

    // The avatar takes its tag out of the screen; the screen lives on.
    avatar.reset();
    EXPECT_FALSE(screen.HasChildren());
}

TEST_F(RoomAvatarTest, WithoutTheControlsHookTheNameTagIsKeptButNotDrawn) {
    CarryPet("Mimi");
    // Starts from the hooks already set and removes a single one, so the state and sound hooks go
    // on working.
    RoomAvatarHooks hooks = GetRoomAvatarHooks();
    hooks.makeNameTag     = nullptr;
    SetRoomAvatarHooks(std::move(hooks));
    auto                      avatar = Avatar(52);
    CRoomAvatarNameTag* const tag    = avatar->GetPetNameTag();
    ASSERT_NE(tag, nullptr);
    // Without a control there is no view, but the tag itself still keeps the name, the position
    // and whether it is shown, all of which are checked below.
    EXPECT_EQ(tag->GetView(), nullptr);
    EXPECT_EQ(tag->GetName(), "Mimi");
    EXPECT_TRUE(tag->IsShown());
    avatar->Update();
    int32_t head[2];
    avatar->GetPetHeadScreenPos(head);
    EXPECT_EQ(tag->GetX(), float(head[0] - 60));
    avatar->DestroyPet();
    EXPECT_FALSE(tag->IsShown());
}

// The camera looks along positive Z, so the smaller Z is nearer: a pet at -5 beats the figure at
// 0, and one at 5 loses to it. On equal depth neither side's listeners are called.
TEST_F(RoomAvatarTest, AClickOnFigureAndPetGoesToTheNearerAndATieToNone) {
    const auto avatar       = Avatar(52);
    int32_t    avatarClicks = 0, petClicks = 0, both = 0;
    avatar->avatarClickListeners.Add(
        NewDelegateFn<CRoomAvatar*>([&](CRoomAvatar*) { ++avatarClicks; }));
    avatar->petClickListeners.Add(NewDelegateFn<CRoomAvatar*>([&](CRoomAvatar*) { ++petClicks; }));
    avatar->bothHitListeners.Add(NewDelegateFn<CRoomAvatar*>([&](CRoomAvatar*) { ++both; }));
    const InputEvent dblclk{INPUT_LBUTTON_DBLCLK, 400, 300, 0};
    const InputEvent click{5, 400, 300, 0};
    struct Case {
        const char* name;
        float       petZ;
        int32_t     avatarClicks, petClicks;
    } const cases[] = {{"equal depth: none", 0.0f, 0, 0},
                       {"the figure nearer", 5.0f, 1, 0},
                       {"the pet nearer", -5.0f, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listeners stay attached for all the rows, so their counters start again from zero in
        // each.
        avatarClicks = petClicks = both = 0;
        avatar->position                = {};
        avatar->petPosition             = {0.0f, 0.0f, c.petZ};
        avatar->petHit                  = 1;  // the marks of earlier events of the frame
        avatar->avatarHit               = 1;
        avatar->avatarHover             = 1;
        // Both events arrive in the same frame, yet the shared listener must be called once,
        // whichever side gets the click.
        avatar->UpdatePick({dblclk, click});
        EXPECT_EQ(both, 1);
        EXPECT_EQ(avatarClicks, c.avatarClicks);
        EXPECT_EQ(petClicks, c.petClicks);
        // The marks last for one pick and are used up by it; left set, they would count as hits in
        // the next frame.
        EXPECT_EQ(avatar->petHit, 0);
        EXPECT_EQ(avatar->avatarHit, 0);
        EXPECT_EQ(avatar->avatarHover, 0) << "outside the figure's rectangle";
    }
}

}  // namespace
