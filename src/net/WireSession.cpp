/*
 * Runs one end of an encrypted connection on byte buffers alone, leaving the caller to move bytes
 * to and from the socket. Received bytes first fill a hello of fixed size; once it is whole, the
 * ephemeral keys yield one key per direction, the state turns Open and later bytes pass through
 * the frame splitter to be decrypted into messages. Seal refuses to work until then. Each side's
 * send count must match the other's receive count, because the counts form the nonces. The first
 * failure is final for receiving, and its reason is kept.
 */
#include "WireSession.h"

#include <cstdio>
#include <cstring>

#include "platform/Clock.h"

namespace {

constexpr uint8_t WIRE_MAGIC[4] = {'M', 'R', 'V', '1'};
// "MRV1" | client ephemeral key | server ephemeral key | server clock
constexpr size_t HELLO_SIGNED_SIZE = 4 + 2 * crypto_kx_PUBLICKEYBYTES + 4;

void SodiumInit() {
    // Idempotent and thread-safe; fails only when the system has no randomness source.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium cannot start\n");
        std::abort();
    }
}

// The count fills the first 8 bytes and the other 16 stay zero. A nonce must not repeat under one
// key, which holds because each direction has its own key and its count only grows.
void MakeNonce(uint64_t count, uint8_t* nonce) {
    std::memset(nonce, 0, crypto_secretbox_NONCEBYTES);
    std::memcpy(nonce, &count, sizeof(count));
}

}  // namespace

ServerIdentity ServerIdentity::Generate() {
    SodiumInit();
    ServerIdentity identity;
    crypto_sign_keypair(identity.publicKey.data(), identity.secretKey.data());
    return identity;
}

ServerIdentity ServerIdentity::FromSeed(const std::array<uint8_t, crypto_sign_SEEDBYTES>& seed) {
    SodiumInit();
    ServerIdentity identity;
    crypto_sign_seed_keypair(identity.publicKey.data(), identity.secretKey.data(), seed.data());
    return identity;
}

std::string ServerKeyToHex(const ServerKey& key) {
    // Two digits a byte plus the terminator that sodium_bin2hex writes: a 32-byte key needs 65
    // characters, and pop_back then drops the terminator.
    std::string hex(key.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
    hex.pop_back();
    return hex;
}

// With an end pointer given, sodium_hex2bin stops at the first character that is not hex without
// reporting an error, so the byte count and the end are checked too. The key may be partly
// overwritten when this returns false.
bool ServerKeyFromHex(std::string_view hex, ServerKey& key) {
    if (hex.size() != key.size() * 2) {
        return false;
    }
    size_t      binLen = 0;
    const char* end    = nullptr;
    return sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &binLen, &end) ==
               0 &&
           binLen == key.size() && end == hex.data() + hex.size();
}

CWireSession::CWireSession() : m_isServer(false) {
    SodiumInit();
    crypto_kx_keypair(m_ephPublic.data(), m_ephSecret.data());
}

CWireSession::CWireSession(const ServerIdentity& identity, uint32_t clockOffset)
    : m_isServer(true),
      m_identity(identity),
      m_serverKey(identity.publicKey),
      m_clockOffset(clockOffset) {
    SodiumInit();
    crypto_kx_keypair(m_ephPublic.data(), m_ephSecret.data());
}

// The identity is this session's own copy, so wiping it leaves the caller's key pair intact.
// sodium_memzero is used because the compiler may drop a plain memset on memory about to be freed.
CWireSession::~CWireSession() {
    sodium_memzero(m_identity.secretKey.data(), m_identity.secretKey.size());
    sodium_memzero(m_ephSecret.data(), m_ephSecret.size());
    sodium_memzero(m_rxKey.data(), m_rxKey.size());
    sodium_memzero(m_txKey.data(), m_txKey.size());
}

uint32_t CWireSession::GetServerTime() const {
    // The sum wraps at 32 bits, so an offset of 0xFFFFFFFF gives a clock one millisecond behind.
    return ClockNowMs() + m_clockOffset;
}

void CWireSession::Start(std::vector<uint8_t>& out) {
    if (m_isServer) {
        return;
    }
    out.insert(out.end(), WIRE_MAGIC, WIRE_MAGIC + 4);
    out.insert(out.end(), m_ephPublic.begin(), m_ephPublic.end());
}

bool CWireSession::Fail(const std::string& why) {
    if (m_state != State::Failed) {
        m_state = State::Failed;
        m_error = why;
    }
    return false;
}

bool CWireSession::Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                           std::vector<CMsg>& received) {
    if (m_state == State::Failed) {
        return false;
    }
    if (m_state == State::Handshake) {
        const size_t need = m_isServer ? WIRE_CLIENT_HELLO_SIZE : WIRE_SERVER_HELLO_SIZE;
        // Takes no more than the hello still lacks, since sealed frames can arrive in the same
        // read. A client holding 100 of its 136 bytes that receives 50 takes 36 here and leaves 14
        // for the splitter.
        const size_t take = std::min(size, need - m_handshakeBuf.size());
        m_handshakeBuf.insert(m_handshakeBuf.end(), data, data + take);
        data += take;
        size -= take;
        if (m_handshakeBuf.size() < need) {
            return true;
        }
        if (!ReceiveHandshake(out)) {
            return false;
        }
    }
    m_splitter.Append(data, size);
    return OpenFrames(received);
}

bool CWireSession::ReceiveHandshake(std::vector<uint8_t>& out) {
    const uint8_t* in = m_handshakeBuf.data();
    if (std::memcmp(in, WIRE_MAGIC, 4) != 0) {
        return Fail("the peer does not speak this protocol");
    }
    in += 4;
    int keys = -1;
    if (m_isServer) {
        const uint8_t* const clientEph = in;
        keys = crypto_kx_server_session_keys(m_rxKey.data(), m_txKey.data(), m_ephPublic.data(),
                                             m_ephSecret.data(), clientEph);
        if (keys == 0) {
            // Read once, so that the clock that is signed and the clock that is sent are the same
            // value.
            const uint32_t clock = GetServerTime();
            uint8_t        signedPart[HELLO_SIGNED_SIZE];
            std::memcpy(signedPart, WIRE_MAGIC, 4);
            std::memcpy(signedPart + 4, clientEph, crypto_kx_PUBLICKEYBYTES);
            std::memcpy(signedPart + 4 + crypto_kx_PUBLICKEYBYTES, m_ephPublic.data(),
                        crypto_kx_PUBLICKEYBYTES);
            std::memcpy(signedPart + 4 + 2 * crypto_kx_PUBLICKEYBYTES, &clock, 4);
            uint8_t signature[crypto_sign_BYTES];
            crypto_sign_detached(signature, nullptr, signedPart, sizeof(signedPart),
                                 m_identity.secretKey.data());
            out.insert(out.end(), WIRE_MAGIC, WIRE_MAGIC + 4);
            out.insert(out.end(), m_identity.publicKey.begin(), m_identity.publicKey.end());
            out.insert(out.end(), m_ephPublic.begin(), m_ephPublic.end());
            const auto* const clockBytes = reinterpret_cast<const uint8_t*>(&clock);
            out.insert(out.end(), clockBytes, clockBytes + 4);
            out.insert(out.end(), signature, signature + sizeof(signature));
        }
    } else {
        const uint8_t* const serverKey = in;
        const uint8_t* const serverEph = in + crypto_sign_PUBLICKEYBYTES;
        const uint8_t* const clock     = serverEph + crypto_kx_PUBLICKEYBYTES;
        const uint8_t* const signature = clock + 4;
        uint8_t              signedPart[HELLO_SIGNED_SIZE];
        std::memcpy(signedPart, WIRE_MAGIC, 4);
        // The client puts in its own ephemeral key rather than anything received, so an answer
        // signed for another hello does not verify.
        std::memcpy(signedPart + 4, m_ephPublic.data(), crypto_kx_PUBLICKEYBYTES);
        std::memcpy(signedPart + 4 + crypto_kx_PUBLICKEYBYTES, serverEph, crypto_kx_PUBLICKEYBYTES);
        std::memcpy(signedPart + 4 + 2 * crypto_kx_PUBLICKEYBYTES, clock, 4);
        if (crypto_sign_verify_detached(signature, signedPart, sizeof(signedPart), serverKey) !=
            0) {
            return Fail("the server did not prove its key");
        }
        std::memcpy(m_serverKey.data(), serverKey, m_serverKey.size());
        std::memcpy(&m_helloServerTime, clock, 4);
        keys = crypto_kx_client_session_keys(m_rxKey.data(), m_txKey.data(), m_ephPublic.data(),
                                             m_ephSecret.data(), serverEph);
    }
    // The ephemeral secret is not needed again whether or not the exchange worked, so it is wiped
    // before the result is looked at.
    sodium_memzero(m_ephSecret.data(), m_ephSecret.size());
    m_handshakeBuf.clear();
    m_handshakeBuf.shrink_to_fit();
    if (keys != 0) {
        return Fail("the key exchange failed");
    }
    m_state   = State::Open;
    m_txReady = true;
    return true;
}

// Opens every whole frame the splitter holds. Messages opened before a bad frame stay in
// `received` even though the result is then false.
bool CWireSession::OpenFrames(std::vector<CMsg>& received) {
    const uint8_t* frame     = nullptr;
    size_t         frameSize = 0;
    for (;;) {
        const CFrameSplitter::Result result = m_splitter.Next(frame, frameSize);
        if (result == CFrameSplitter::Result::NeedMore) {
            return true;
        }
        if (result == CFrameSplitter::Result::Bad) {
            return Fail(m_splitter.GetError());
        }
        // Stops before the count could wrap and bring a used nonce back.
        if (m_rxCount == UINT64_MAX) {
            return Fail("too many frames for one session");
        }
        // frame: u16 plain size | tag | sealed (id, body)
        const size_t plainSize = frameSize - WIRE_TAG_SIZE;
        Nonce        nonce;
        MakeNonce(m_rxCount, nonce.data());
        // The message is added first so that the frame decrypts straight into its buffer; it is
        // taken out again if the tag does not match.
        CMsg&          msg    = received.emplace_back();
        uint8_t* const target = msg.ResizeFrame(plainSize);
        if (crypto_secretbox_open_detached(target + 2, frame + 2 + WIRE_TAG_SIZE, frame + 2,
                                           plainSize - 2, nonce.data(), m_rxKey.data()) != 0) {
            received.pop_back();
            char text[96];
            std::snprintf(text, sizeof(text),
                          "frame %llu failed authentication (tampered, replayed or reordered)",
                          static_cast<unsigned long long>(m_rxCount));
            return Fail(text);
        }
        ++m_rxCount;
    }
}

// The frame grows by the tag alone: a plain frame of 10 bytes becomes 26, with 2 of size in clear,
// 16 of tag and 8 sealed. Nothing is appended on a refusal.
bool CWireSession::Seal(const CMsg& msg, std::vector<uint8_t>& out) {
    if (!m_txReady || msg.IsBad() || m_txCount == UINT64_MAX) {
        return false;
    }
    const size_t plainSize = msg.GetSize();
    const size_t at        = out.size();
    out.resize(at + plainSize + WIRE_TAG_SIZE);
    // Taken after the resize, which may move the buffer.
    uint8_t* const wire = out.data() + at;
    std::memcpy(wire, msg.GetBuff(), 2);
    std::memcpy(wire + 2 + WIRE_TAG_SIZE, msg.GetBuff() + 2, plainSize - 2);
    Nonce nonce;
    MakeNonce(m_txCount, nonce.data());
    // Encrypts in place: the plain bytes copied above are overwritten by their ciphertext.
    crypto_secretbox_detached(wire + 2 + WIRE_TAG_SIZE, wire + 2, wire + 2 + WIRE_TAG_SIZE,
                              plainSize - 2, nonce.data(), m_txKey.data());
    ++m_txCount;
    return true;
}
