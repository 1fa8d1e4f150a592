#include "sound/MusicCipher.h"

#include <sodium.h>

namespace {

constexpr unsigned char MUSIC_NONCE[crypto_stream_chacha20_NONCEBYTES] = {'m', 'r', 'v', 'm',
                                                                          'u', 's', 'i', 'c'};

}  // namespace

// ChaCha20 under a key stretched from the 8 bytes: a stream cipher, so any length works and the
// output is as long as the input.
void MusicCipherApply(const MusicKey& key, std::span<uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    if (sodium_init() < 0) {
        return;  // cannot happen once the library loads; leaves the bytes unusable, not unsafe
    }
    unsigned char stretched[crypto_stream_chacha20_KEYBYTES];
    crypto_generichash(stretched, sizeof stretched, key.data(), key.size(), nullptr, 0);
    crypto_stream_chacha20_xor(bytes.data(), bytes.data(), bytes.size(), MUSIC_NONCE, stretched);
}
