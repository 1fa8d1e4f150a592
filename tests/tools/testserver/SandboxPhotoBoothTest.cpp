// The sandbox's photo booth part run alone, as the sandbox includes it: two clients in the shared
// house are each other's partner in the booth, every change one makes is answered to it and
// shown to the other, and a client alone there has 小美 to play the partner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgWriter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "ScriptClients.h"
#include "platform/Gbk.h"

namespace {

// Records what the host sends. Take hands back the ids for a quick comparison and keeps the
// messages themselves in taken, so a test can check the order first and read the bodies
// afterwards.
class CBoothPartClient final : public IScriptClient {
public:
    void Send(const CMsg& msg) override { sent.push_back(msg); }

    // The ids sent since the last look, forgotten with it.
    std::vector<uint16_t> Take() {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : sent) {
            ids.push_back(msg.GetID());
        }
        // Each look replaces the previous one, even with nothing, so a reference into taken holds
        // only until the same client's next Take.
        taken = sent;
        sent.clear();
        return ids;
    }

    std::vector<CMsg> sent;
    std::vector<CMsg> taken;
};

constexpr uint16_t kEntered = 65000;  // as the house part tells it
constexpr uint16_t kLeft    = 65001;
constexpr uint16_t kPhoto   = 65002;  // answered by 65003 holding the sign's photo, if any

std::vector<uint8_t> Body(const CMsg& msg) {
    // Two pointers cannot be list elements of bytes, so the braces choose the range constructor
    // and copy the body.
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

// Holds one host and up to two clients. Only the first session is opened in SetUp, so a test can
// begin with a client alone and bring in the second when it wants.
class SandboxPhotoBoothPart : public testing::Test {
protected:
    SandboxPhotoBoothPart()
        : m_host([this](const std::string& line) { m_output += line + "\n"; }) {}

    void SetUp() override {
        std::string error;
        ASSERT_FALSE(SandboxPartText("sandbox/photo_booth.lua").empty()) << "the sandbox no longer holds its booth part";
        ASSERT_TRUE(m_host.AddPart(SandboxPartText("sandbox/photo_booth.lua"), "sandbox/photo_booth.lua", error)) << error;
        // The entry plays the part of the house: its own messages 65000 and 65001 call the booth's
        // entered and left functions. 65002 sends a reply only when there is a photo, so silence
        // means none is held. Client 1 is named 'house' and a later one 'newhouse', which the name
        // checks rely on.
        ASSERT_TRUE(
            m_host.Load("PROFILE_NICKNAME = client == 1 and 'house' or 'newhouse'\n"
                        "include('sandbox/photo_booth.lua')\n"
                        "on(65000, function(m) m:done() photo_booth_entered() end)\n"
                        "on(65001, function(m) m:done() photo_booth_left() end)\n"
                        "on(65002, function(m) m:done()\n"
                        "  local photo = photo_booth_photo()\n"
                        "  if photo then send(65003, function(w) w:bytes(photo) end) end\n"
                        "end)",
                        "entry.lua", error))
            << error;
        m_first = m_host.OpenSession(&m_a, m_now);
    }

    void Open2() { m_second = m_host.OpenSession(&m_b, m_now); }
    void Deliver(int session, const CMsg& msg) { m_host.Deliver(session, msg, m_now); }
    // Time moves only here, and Tick then lets the host act on it, so a delay is tested without
    // waiting.
    void Advance(uint64_t ms) {
        m_now += ms;
        m_host.Tick(m_now);
    }
    // Takes the message by value, so reading the name does not move the recorded one.
    static std::string ReadName(CMsg msg) {
        msg.Clear();
        std::string name;
        msg >> name;
        return name;
    }
    // Both residents in the house, the first invites the second, who accepts.
    void OpenBoothForBoth() {
        Open2();
        Deliver(m_first, CMsg(kEntered));
        Deliver(m_second, CMsg(kEntered));
        // Both have entered by now; with the second one missing, the sandbox's own partner would
        // answer instead.
        Deliver(m_first, CMsg(MSG_PHOTO_BOOTH_REQUEST));
        Deliver(m_second, MsgWriter(MSG_PHOTO_INVITE_ANSWER).u8(1).Get());
        // Clears the invitation's traffic from both records, so a test's first Take shows only its
        // own messages.
        m_a.Take();
        m_b.Take();
    }

    CServerScriptHost m_host;
    CBoothPartClient  m_a, m_b;
    uint64_t          m_now    = 1000;
    int               m_first  = 0;
    int               m_second = 0;
    std::string       m_output;
};

using Ids = std::vector<uint16_t>;

TEST_F(SandboxPhotoBoothPart, TheInvitationGoesToTheOtherResidentAndItsAnswerBack) {
    Open2();
    Deliver(m_first, CMsg(kEntered));
    Deliver(m_second, CMsg(kEntered));

    Deliver(m_first, CMsg(MSG_PHOTO_BOOTH_REQUEST));
    EXPECT_EQ(m_a.Take(), Ids{MSG_HOUSE_PHOTO_BOOTH_REPLY});
    ASSERT_EQ(m_b.Take(), Ids{MSG_HOUSE_PHOTO_INVITE});
    EXPECT_EQ(ReadName(m_b.taken[0]), "house") << "the inviter's name";
    // Twice the 1000 ms after which the sandbox's partner answers a client who is alone, so an
    // answer from her would have shown by now.
    Advance(2000);
    EXPECT_EQ(m_a.Take(), Ids{}) << "小美 does not answer for a resident who is there";

    // A refusal reaches the inviter and opens nothing.
    Deliver(m_second, MsgWriter(MSG_PHOTO_INVITE_ANSWER).u8(0).Get());
    EXPECT_EQ(m_b.Take(), Ids{});
    ASSERT_EQ(m_a.Take(), Ids{MSG_HOUSE_PHOTO_ANSWER});
    {
        CMsg answer = m_a.taken[0];
        answer.Clear();
        std::string name;
        // Starts at a value that is neither yes nor no, so a read that fills nothing cannot pass
        // for a refusal.
        uint8_t     accepted = 9;
        answer >> name;
        answer.ReadData(&accepted, 1);
        EXPECT_FALSE(answer.IsBad());
        EXPECT_EQ(name, "newhouse");
        EXPECT_EQ(accepted, 0);
    }
    Deliver(m_first, IntsMsg(MSG_PHOTO_POSE, {1}));
    EXPECT_EQ(m_b.Take(), Ids{}) << "no booth shared after a refusal";
    // The maker's own replies are dropped here; this step is about what the other client sees.
    m_a.Take();

    // Accepted: the inviter hears it, the invited one is let in.
    Deliver(m_first, CMsg(MSG_PHOTO_BOOTH_REQUEST));
    m_a.Take();
    m_b.Take();
    Deliver(m_second, MsgWriter(MSG_PHOTO_INVITE_ANSWER).u8(1).Get());
    EXPECT_EQ(m_a.Take(), Ids{MSG_HOUSE_PHOTO_ANSWER});
    ASSERT_EQ(m_b.Take(), Ids{MSG_HOUSE_PHOTO_BOOTH_OPEN});
    CMsg    open = m_b.taken[0];
    // Starts away from 0, so the check below passes only if the code was really read from the
    // message.
    int32_t code = -9;
    open.Clear();
    open.ReadData(&code, 4);
    EXPECT_EQ(code, 0);
}

TEST_F(SandboxPhotoBoothPart, EachChangeIsAnsweredToItsMakerAndShownToTheOther) {
    // One shared booth serves all the rows, so the changes pile up in it and each Take must show
    // just the messages of its own row.
    OpenBoothForBoth();
    const CMsg tryOn = IntsMsg(MSG_PHOTO_TRY_ON, {2, 2202});  // the slot, the coat
    const struct {
        int      from;
        CMsg     change;
        uint16_t ack;
        uint16_t seen;
        // The size follows from the fields: two 32-bit integers make 8, one makes 4, three floats
        // make 12 and the flip's single flag 1.
        size_t   bytes;  // of the notice, copied from the change
    } cases[] = {
        {1, tryOn, MSG_PHOTO_TRY_ON_ACK, MSG_PHOTO_TRY_ON_SEEN, 8},
        {2, IntsMsg(MSG_PHOTO_POSE, {7}), MSG_PHOTO_POSE_ACK, MSG_PHOTO_POSE_SEEN, 4},
        {1, IntsMsg(MSG_PHOTO_BACKGROUND, {19}), MSG_PHOTO_BACKGROUND_ACK,
         MSG_PHOTO_BACKGROUND_SEEN, 4},
        {2, MsgWriter(MSG_PHOTO_MOVE).f32s({24.0f, -4.0f, 1.0f}).Get(), MSG_PHOTO_MOVE_ACK,
         MSG_PHOTO_MOVE_SEEN, 12},
        {1, MsgWriter(MSG_PHOTO_FLIP).u8(1).Get(), MSG_PHOTO_FLIP_ACK, MSG_PHOTO_FLIP_SEEN, 1},
        {2, MsgWriter(MSG_PHOTO_TURN).f32s({12.5f, -3.0f, 0.9f}).Get(), MSG_PHOTO_TURN_ACK,
         MSG_PHOTO_TURN_SEEN, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.GetID());
        // The rows alternate between the two clients, so changes are passed on from the inviter
        // and from the invited one alike.
        CBoothPartClient& maker = c.from == 1 ? m_a : m_b;
        CBoothPartClient& other = c.from == 1 ? m_b : m_a;
        Deliver(c.from == 1 ? m_first : m_second, c.change);
        ASSERT_EQ(maker.Take(), Ids{c.ack});
        CMsg    ack    = maker.taken[0];
        int32_t result = -9;
        ack.Clear();
        ack.ReadData(&result, 4);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(other.Take(), Ids{c.seen});
        const CMsg& seen = other.taken[0];
        ASSERT_EQ(seen.GetBodySize(), c.bytes);
        // Comparing whole bodies also catches swapped fields or altered floats, which the size
        // check would let through.
        EXPECT_EQ(Body(seen), Body(c.change))
            << "the other resident sees the change as it was made";
    }
}

TEST_F(SandboxPhotoBoothPart, ThePhotoIsToldToBothAndHangsOnTheSignAndLeavingTellsTheOther) {
    OpenBoothForBoth();
    Deliver(m_first, CMsg(kPhoto));
    EXPECT_EQ(m_a.Take(), Ids{}) << "no photo yet";

    std::vector<uint8_t> photo;
    // The bytes run from 0 to 147 and no two are equal, so a shifted, cut or reordered photo
    // cannot compare equal.
    for (int i = 0; i < 148; ++i) {
        photo.push_back(static_cast<uint8_t>(i));
    }
    Deliver(m_first, MsgWriter(MSG_PHOTO_TAKE).bytes(photo).Get());
    EXPECT_EQ(m_a.Take(), Ids{MSG_PHOTO_TAKE_ACK});
    EXPECT_EQ(m_b.Take(), Ids{MSG_PHOTO_TAKE_ACK}) << "the other booth finishes as well";
    // Asked by the client that did not take the photo, which shows it is held for both and not
    // just for its maker.
    Deliver(m_second, CMsg(kPhoto));
    ASSERT_EQ(m_b.Take(), Ids{65003}) << "the house of both holds it";
    EXPECT_EQ(Body(m_b.taken[0]), photo);

    // A second booth: the invited one leaves it, and then the inviter leaves the house.
    Deliver(m_first, CMsg(MSG_PHOTO_BOOTH_REQUEST));
    Deliver(m_second, MsgWriter(MSG_PHOTO_INVITE_ANSWER).u8(1).Get());
    m_a.Take();
    m_b.Take();
    Deliver(m_second, CMsg(MSG_PHOTO_LEAVE));
    EXPECT_EQ(m_a.Take(), Ids{MSG_PHOTO_PARTNER_LEFT});
    Deliver(m_first, IntsMsg(MSG_PHOTO_POSE, {3}));
    EXPECT_EQ(m_b.Take(), Ids{}) << "the booth is no longer shared";
    m_a.Take();

    // Leaving ended the sharing, so a new invitation has to be accepted before the next way out
    // can be tried.
    Deliver(m_first, CMsg(MSG_PHOTO_BOOTH_REQUEST));
    Deliver(m_second, MsgWriter(MSG_PHOTO_INVITE_ANSWER).u8(1).Get());
    m_a.Take();
    m_b.Take();
    // Leaving the house outright gives the other client a different notice from leaving the booth,
    // which sent MSG_PHOTO_PARTNER_LEFT above.
    Deliver(m_first, CMsg(kLeft));
    EXPECT_EQ(m_b.Take(), Ids{MSG_HOUSE_RESIDENT_LEFT}) << "the other one is told";
    EXPECT_EQ(m_output.find("FAIL"), std::string::npos) << m_output;
}

TEST_F(SandboxPhotoBoothPart, AClientAloneHasTheSandboxsPartner) {
    Deliver(m_first, CMsg(kEntered));
    Deliver(m_first, CMsg(MSG_PHOTO_BOOTH_REQUEST));
    EXPECT_EQ(m_a.Take(), Ids{MSG_HOUSE_PHOTO_BOOTH_REPLY});
    // Nobody else has entered, so the answer comes from the sandbox itself once this second has
    // passed.
    Advance(1000);
    ASSERT_EQ(m_a.Take(), Ids{MSG_HOUSE_PHOTO_ANSWER});
    EXPECT_EQ(ReadName(m_a.taken[0]), Gbk("小美"));

    Deliver(m_first, IntsMsg(MSG_PHOTO_POSE, {30}));
    // The order matters: the client's own acknowledgement comes first and the partner's move
    // second, which is why the pose is read from taken[1].
    ASSERT_EQ(m_a.Take(), (Ids{MSG_PHOTO_POSE_ACK, MSG_PHOTO_POSE_SEEN}));
    CMsg    seen = m_a.taken[1];
    int32_t pose = -1;
    seen.Clear();
    seen.ReadData(&pose, 4);
    // Pose 30 lies beyond her 27, and 30 - 27 leaves 3.
    EXPECT_EQ(pose, 3) << "she strikes the same pose within her 27";
    Deliver(m_first, MsgWriter(MSG_PHOTO_TURN).f32s({10.0f, 0.0f, 1.0f}).Get());
    EXPECT_EQ(m_a.Take(), (Ids{MSG_PHOTO_TURN_ACK, MSG_PHOTO_TURN_SEEN}));

    // A second client that comes into the house later takes her place.
    Open2();
    Deliver(m_second, CMsg(kEntered));
    // Entering was enough, with no invitation sent: the acknowledgement now comes alone, without
    // the partner's copy of the pose that followed it before.
    Deliver(m_first, IntsMsg(MSG_PHOTO_POSE, {4}));
    EXPECT_EQ(m_a.Take(), Ids{MSG_PHOTO_POSE_ACK});
}

}  // namespace
