#pragma once

// One side of a sealed connection, without sockets: the handshake and the sealing of frames.
//
// Handshake, right after the TCP connect:
//   client -> server  "MRV1", client's ephemeral crypto_kx public key (36 bytes)
//   server -> client  "MRV1", server's long-term crypto_sign public key, server's ephemeral
//                     crypto_kx public key, u32 the server's millisecond clock, signature by
//                     the long-term key over
//                     "MRV1" | client ephemeral key | server ephemeral key | clock (136 bytes)
// The signature covers the client's fresh key, so only the holder of the long-term secret key
// can answer, and an old answer cannot be replayed; the session keys come from the two
// ephemeral keys (crypto_kx), so a leaked long-term key does not open past sessions. The clock
// is the first sample of the client's synchronised clock (WireTime.h keeps it afterwards). The client
// then checks the long-term key against the one pinned for the host (CKnownServers).
//
// Sealed frame: u16 size of the plain frame (header and body), then crypto_secretbox of the
// u16 id and the body: a 16-byte tag, then the ciphertext. The nonce is a counter per direction,
// so a tampered, replayed, dropped or reordered frame fails to open and ends the connection.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FrameSplitter.h"
#include "Msg.h"

using ServerKey = std::array<uint8_t, crypto_sign_PUBLICKEYBYTES>;

// The server's long-term signing key pair.
struct ServerIdentity {
    ServerKey                                       publicKey{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};

    static ServerIdentity Generate();
    static ServerIdentity FromSeed(const std::array<uint8_t, crypto_sign_SEEDBYTES>& seed);
};

std::string ServerKeyToHex(const ServerKey& key);
bool        ServerKeyFromHex(std::string_view hex, ServerKey& key);

constexpr size_t WIRE_CLIENT_HELLO_SIZE = 4 + crypto_kx_PUBLICKEYBYTES;
constexpr size_t WIRE_SERVER_HELLO_SIZE =
    4 + crypto_sign_PUBLICKEYBYTES + crypto_kx_PUBLICKEYBYTES + 4 + crypto_sign_BYTES;
constexpr size_t WIRE_TAG_SIZE = crypto_secretbox_MACBYTES;

class CWireSession {
public:
    enum class State { Handshake, Open, Failed };

    CWireSession();  // the client side
    // The server side; its clock is ClockNowMs() + clockOffset (an offset lets tests and the
    // test server play a server whose clock is not the machine's).
    explicit CWireSession(const ServerIdentity& identity, uint32_t clockOffset = 0);
    ~CWireSession();
    CWireSession(const CWireSession&)            = delete;
    CWireSession& operator=(const CWireSession&) = delete;

    // Client: the hello to send right after connect.
    void Start(std::vector<uint8_t>& out);

    // Takes received bytes: handshake bytes first, then sealed frames, each opened and appended
    // to `received`. Bytes to send in answer are appended to `out`. False when the stream must be
    // closed; GetError says why.
    bool Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                 std::vector<CMsg>& received);

    // Appends the sealed frame of the message to `out`. Once the handshake is done, sealing and
    // receiving may run on different threads.
    bool Seal(const CMsg& msg, std::vector<uint8_t>& out);

    State              GetState() const { return m_state; }
    bool               IsOpen() const { return m_state == State::Open; }
    const std::string& GetError() const { return m_error; }
    const ServerKey&   GetServerKey() const { return m_serverKey; }  // client, once open
    uint32_t GetHelloServerTime() const { return m_helloServerTime; }  // client, once open
    bool     IsServer() const { return m_isServer; }
    uint32_t GetServerTime() const;  // server: its clock now
    // Bytes of a frame that has started to arrive but is not whole yet.
    size_t GetPartialBytes() const { return m_splitter.GetBuffered(); }

private:
    bool Fail(const std::string& why);
    bool ReceiveHandshake(std::vector<uint8_t>& out);
    bool OpenFrames(std::vector<CMsg>& received);

    using Key   = std::array<uint8_t, crypto_kx_SESSIONKEYBYTES>;
    using Nonce = std::array<uint8_t, crypto_secretbox_NONCEBYTES>;

    bool                                          m_isServer;
    State                                         m_state = State::Handshake;
    std::string                                   m_error;
    ServerIdentity                                m_identity{};  // server only
    ServerKey                                     m_serverKey{};
    std::array<uint8_t, crypto_kx_PUBLICKEYBYTES> m_ephPublic{};
    std::array<uint8_t, crypto_kx_SECRETKEYBYTES> m_ephSecret{};
    std::vector<uint8_t>                          m_handshakeBuf;
    Key                                           m_rxKey{};
    Key                                           m_txKey{};
    uint64_t                                      m_rxCount = 0;
    uint64_t                                      m_txCount = 0;
    uint32_t                                      m_clockOffset     = 0;  // server only
    uint32_t                                      m_helloServerTime = 0;  // client only
    bool           m_txReady = false;  // written before any other thread may seal
    CFrameSplitter m_splitter{WIRE_TAG_SIZE};
};
