#include "Cipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>
#include <sodium.h>

#include <cstring>

bool DesCrypt(uint8_t* out, const uint8_t* in, int length, const uint8_t* key, int keyLength,
              int decipher) {
    if (out == nullptr || in == nullptr || key == nullptr || length <= 0 || keyLength <= 0 ||
        ((length + 7) & ~7) == 0) {
        return false;
    }
    uint8_t keys[24] = {};
    std::memcpy(keys, key, static_cast<size_t>(keyLength < 16 ? keyLength : 16));
    const size_t blocks = (static_cast<size_t>(length) + 7) / 8;
    uint8_t      block[DES_BLOCK_SIZE];
    if (keyLength > 8) {
        std::memcpy(keys + 16, keys, 8);  // two keys: the first is also the third
        des3_ctx ctx;
        des3_set_key(&ctx, keys);  // weak keys are reported, not refused
        for (size_t i = 0; i < blocks; ++i) {
            std::memcpy(block, in + i * 8, 8);
            decipher != 0 ? des3_decrypt(&ctx, 8, out + i * 8, block)
                          : des3_encrypt(&ctx, 8, out + i * 8, block);
        }
        WipeBytes(&ctx, sizeof ctx);
    } else {
        des_ctx ctx;
        des_set_key(&ctx, keys);
        for (size_t i = 0; i < blocks; ++i) {
            std::memcpy(block, in + i * 8, 8);
            decipher != 0 ? des_decrypt(&ctx, 8, out + i * 8, block)
                          : des_encrypt(&ctx, 8, out + i * 8, block);
        }
        WipeBytes(&ctx, sizeof ctx);
    }
    WipeBytes(keys, sizeof keys);
    return true;
}

std::string Md5Hex(const void* data, size_t length) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, length, static_cast<const uint8_t*>(data));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string           hex(2 * MD5_DIGEST_SIZE, '0');
    for (size_t i = 0; i < MD5_DIGEST_SIZE; ++i) {
        hex[2 * i]     = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 15];
    }
    WipeBytes(digest, sizeof digest);
    WipeBytes(&ctx, sizeof ctx);
    return hex;
}

void WipeBytes(void* data, size_t length) {
    if (data != nullptr && length > 0) {
        sodium_memzero(data, length);
    }
}

void WipeString(std::string& text) {
    WipeBytes(text.data(), text.size());
    text.clear();
}

void WipeCapacity(std::string& text) {
    text.resize(text.capacity());  // within the buffer: the bytes past the end become its own
    WipeBytes(text.data(), text.size());
    text.clear();
}
