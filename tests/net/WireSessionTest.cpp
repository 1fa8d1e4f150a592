/*
 * Tests CWireSession in memory, with byte vectors standing in for the connection. A client's Start
 * yields a hello, the server's Receive turns it into an answer, and the client's Receive of that
 * answer opens the session. From then on Seal appends encrypted frames to a buffer and Receive on
 * the other side turns them back into CMsg objects. SessionPair performs that handshake for tests
 * about frames, while tests about the handshake itself drive the steps by hand. Sessions are
 * stateful, so the order in which frames are sealed and delivered matters.
 */
#include "net/WireSession.h"

#include <gtest/gtest.h>

#include <vector>

#include "MsgWriter.h"
#include "platform/Clock.h"

namespace {

// The identity follows from the seed alone, so two calls with the same fill give the same keys.
// Tests rely on this to compare a key with a freshly built identity.
ServerIdentity SessionIdentity(uint8_t fill) {
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(fill);
    return ServerIdentity::FromSeed(seed);
}

CMsg NumberedWithText(uint16_t id, uint32_t value) {
    return MsgWriter(id).u32(value).str("text").Get();
}

// A client and a server session with the handshake done.
struct SessionPair {
    // Checks here are EXPECT because the fatal ASSERT macros cannot be used in a constructor. A
    // failed handshake is therefore reported, but the test body still runs.
    explicit SessionPair(const ServerIdentity& identity = SessionIdentity(1)) : server(identity) {
        std::vector<uint8_t> hello;
        std::vector<uint8_t> answer;
        std::vector<CMsg>    none;
        client.Start(hello);
        EXPECT_EQ(hello.size(), WIRE_CLIENT_HELLO_SIZE);
        EXPECT_TRUE(server.Receive(hello.data(), hello.size(), answer, none));
        EXPECT_EQ(answer.size(), WIRE_SERVER_HELLO_SIZE);
        // The client must have nothing to send back: the handshake is one hello each way.
        std::vector<uint8_t> nothing;
        EXPECT_TRUE(client.Receive(answer.data(), answer.size(), nothing, none));
        EXPECT_TRUE(client.IsOpen());
        EXPECT_TRUE(server.IsOpen());
        EXPECT_TRUE(nothing.empty());
    }

    CWireSession client;
    CWireSession server;
};

// Drops whatever the receiver wants to send back, so it suits sealed frames and the server's
// answer, but not a client hello, whose answer is needed.
bool Deliver(CWireSession& to, const std::vector<uint8_t>& bytes, std::vector<CMsg>& got) {
    std::vector<uint8_t> answer;
    return to.Receive(bytes.data(), bytes.size(), answer, got);
}

TEST(WireSession, SealedFramesRoundTripBothWaysAndHideTheBody) {
    SessionPair pair(SessionIdentity(7));
    EXPECT_EQ(pair.client.GetServerKey(), SessionIdentity(7).publicKey);

    std::vector<uint8_t> wire;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(pair.client.Seal(
            NumberedWithText(static_cast<uint16_t>(100 + i), 0xABCD0000 + i), wire));
    }
    const CMsg sample = NumberedWithText(100, 0xABCD0000);
    // The three messages have equal sizes, since id and value have fixed widths and the text is
    // the same. Sealing adds only the tag to each.
    EXPECT_EQ(wire.size(), 3 * (sample.GetSize() + WIRE_TAG_SIZE));
    EXPECT_EQ(wire[0], sample.GetSize());  // the plain size leads the sealed frame
    // A search result of end() means the plain body appears nowhere in the sealed bytes.
    EXPECT_EQ(std::search(wire.begin(), wire.end(), sample.GetBody(),
                          sample.GetBody() + sample.GetBodySize()),
              wire.end());

    std::vector<CMsg> got;
    ASSERT_TRUE(Deliver(pair.server, wire, got));
    ASSERT_EQ(got.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].GetID(), 100 + i);
        uint32_t    value = 0;
        std::string text;
        got[i].ReadData(&value, 4) >> text;
        EXPECT_EQ(value, 0xABCD0000 + i);
        EXPECT_EQ(text, "text");
        EXPECT_FALSE(got[i].IsBad());
    }

    std::vector<uint8_t> back;
    // The other direction, with a message that has an id but no body.
    ASSERT_TRUE(pair.server.Seal(CMsg(10000), back));
    got.clear();
    ASSERT_TRUE(Deliver(pair.client, back, got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetID(), 10000);
    EXPECT_EQ(got[0].GetBodySize(), 0u);
}

TEST(WireSession, TamperedReplayedOrReorderedFramesEndTheSession) {
    enum class Attack { FlipSize, FlipTag, FlipId, FlipBody, Replay, Reorder };
    for (const Attack attack : {Attack::FlipTag, Attack::FlipId, Attack::FlipBody, Attack::Replay,
                                Attack::Reorder, Attack::FlipSize}) {
        // The trace shows the enum's number, not the loop position: 0 is FlipSize, which runs
        // last.
        SCOPED_TRACE(static_cast<int>(attack));
        SessionPair          pair;
        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
        ASSERT_TRUE(pair.client.Seal(NumberedWithText(1, 11), first));
        ASSERT_TRUE(pair.client.Seal(NumberedWithText(2, 22), second));
        std::vector<uint8_t> stream;
        switch (attack) {
            case Attack::FlipSize:
                // This changes the announced size by one. If it grows, the frame borrows a byte
                // from the second frame appended below, so the receiver has enough data to reject
                // it instead of waiting for more.
                first[0] ^= 0x01;
                stream = first;
                break;
            case Attack::FlipTag:
                first[2] ^= 0x01;
                stream = first;
                break;
            case Attack::FlipId:
                // Two size bytes and the tag come before the id, so this hits the id's first byte.
                first[2 + WIRE_TAG_SIZE] ^= 0x01;
                stream = first;
                break;
            case Attack::FlipBody:
                first.back() ^= 0x80;
                stream = first;
                break;
            case Attack::Replay:
                stream = first;
                stream.insert(stream.end(), first.begin(), first.end());
                break;
            case Attack::Reorder:
                stream = second;
                stream.insert(stream.end(), first.begin(), first.end());
                break;
        }
        // Whatever was sound before the attack still arrives; the session then ends.
        stream.insert(stream.end(), second.begin(), second.end());
        std::vector<CMsg> got;
        EXPECT_FALSE(Deliver(pair.server, stream, got));
        EXPECT_EQ(pair.server.GetState(), CWireSession::State::Failed);
        EXPECT_FALSE(pair.server.GetError().empty());
        // In a replay the first copy is genuine and arrives, then its repeat fails. In every other
        // case the very first frame in the stream is already wrong, so nothing arrives.
        EXPECT_EQ(got.size(), attack == Attack::Replay ? 1u : 0u);
        got.clear();
        // Failure is final: even an unaltered frame is refused afterwards.
        EXPECT_FALSE(Deliver(pair.server, second, got));
        EXPECT_TRUE(got.empty());
    }
}

// The server's answer carries its clock (ours plus its offset, wrapping) for the client's first
// time sample; the signature covers it, as the table below shows.
TEST(WireSession, TheServersAnswerCarriesItsClock) {
    // Starts 16 ticks before the 32-bit clock wraps: 0xFFFFFFF0 + 0x25 gives 0x15.
    CManualClockScope    clock(0xFFFFFFF0u);
    CWireSession         client;
    CWireSession         server(SessionIdentity(4), 0x25);
    std::vector<uint8_t> hello;
    std::vector<uint8_t> answer;
    std::vector<CMsg>    got;
    client.Start(hello);
    ASSERT_TRUE(server.Receive(hello.data(), hello.size(), answer, got));
    // Time passes between making the answer and delivering it. The client must still report 0x15,
    // the value in the answer, while the server's own clock moves on to 0x15 + 7 = 0x1C.
    clock.Advance(7);
    ASSERT_TRUE(Deliver(client, answer, got));
    ASSERT_TRUE(client.IsOpen());
    EXPECT_EQ(client.GetHelloServerTime(), 0x15u);
    EXPECT_EQ(server.GetServerTime(), 0x1Cu);
}

TEST(WireSession, AServerAnswerThatDoesNotProveItsKeyIsRefused) {
    struct Case {
        const char* name;
        size_t      flip;  // byte of the server's hello to change
    };
    // The offsets follow the hello's layout: four bytes of magic, long-term key, ephemeral key,
    // clock, and the signature at the end. A change to that layout must be mirrored here.
    const Case cases[] = {
        {"magic", 0},
        {"long-term key", 4},
        {"ephemeral key", 4 + crypto_sign_PUBLICKEYBYTES},
        {"clock", 4 + crypto_sign_PUBLICKEYBYTES + crypto_kx_PUBLICKEYBYTES + 1},
        {"signature", WIRE_SERVER_HELLO_SIZE - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWireSession         client;
        CWireSession         server(SessionIdentity(3));
        std::vector<uint8_t> hello;
        std::vector<uint8_t> answer;
        std::vector<CMsg>    got;
        client.Start(hello);
        ASSERT_TRUE(server.Receive(hello.data(), hello.size(), answer, got));
        answer[c.flip] ^= 0x20;
        EXPECT_FALSE(Deliver(client, answer, got));
        EXPECT_FALSE(client.IsOpen());
    }

    // An answer recorded for another client's hello cannot be replayed.
    CWireSession         first;
    CWireSession         second;
    CWireSession         server(SessionIdentity(3));
    std::vector<uint8_t> hello;
    std::vector<uint8_t> answer;
    std::vector<CMsg>    got;
    first.Start(hello);
    ASSERT_TRUE(server.Receive(hello.data(), hello.size(), answer, got));
    EXPECT_TRUE(Deliver(first, answer, got));
    EXPECT_FALSE(Deliver(second, answer, got));
}

TEST(WireSession, HandshakeBytesMayArriveOneByOneWithFramesBehindThem) {
    CWireSession         client;
    CWireSession         server(SessionIdentity(4));
    std::vector<uint8_t> hello;
    std::vector<uint8_t> answer;
    std::vector<CMsg>    got;
    client.Start(hello);
    for (const uint8_t byte : hello) {
        // The same answer buffer is passed for each byte, and it holds the whole answer once the
        // last byte of the hello is in.
        ASSERT_TRUE(server.Receive(&byte, 1, answer, got));
    }
    ASSERT_TRUE(server.Seal(NumberedWithText(9, 99), answer));  // a frame right behind the answer
    for (const uint8_t byte : answer) {
        std::vector<uint8_t> none;
        ASSERT_TRUE(client.Receive(&byte, 1, none, got));
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetID(), 9);
}

TEST(WireSession, BadMessagesAreNotSealed) {
    SessionPair          pair;
    CMsg                 msg(1);
    uint8_t              byte = 0;
    std::vector<uint8_t> wire;
    // The message has no body, so this read runs past its end and marks it bad.
    MsgReadByte(msg, byte);
    EXPECT_FALSE(pair.client.Seal(msg, wire));
    EXPECT_TRUE(wire.empty());
    CWireSession unopened;
    // Seal also refuses a good message while no handshake has been done.
    EXPECT_FALSE(unopened.Seal(CMsg(1), wire));
}

TEST(WireSession, KeysConvertToHexAndBack) {
    const ServerKey   key = SessionIdentity(9).publicKey;
    const std::string hex = ServerKeyToHex(key);
    // Two digits for each of the key's 32 bytes.
    EXPECT_EQ(hex.size(), 64u);
    ServerKey back{};
    EXPECT_TRUE(ServerKeyFromHex(hex, back));
    EXPECT_EQ(back, key);
    // The inputs are 63 digits, 65 digits, 64 characters of which two are not hex, and no
    // characters. Both the exact length and the digits must be checked.
    for (const std::string& bad : {hex.substr(1), hex + "0", "zz" + hex.substr(2), std::string()}) {
        EXPECT_FALSE(ServerKeyFromHex(bad, back)) << bad;
    }
}

}  // namespace
