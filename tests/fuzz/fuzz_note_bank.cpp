// The key-sound bank reader with its codecs: both families, every variant, PCM and Ogg entries.

#include <cstdint>
#include <cstring>
#include <span>

#include "note/KeySoundBank.h"

namespace fuzz_note_bank {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const float hints[] = {0.0f, 2.0f, 2.5f, 2.6f, 2.9f, 3.0f};
    uint8_t            used[KEY_SOUND_USED_FLAGS];
    std::memset(used, data[0] & 1, sizeof used);
    CKeySoundBank bank;
    LoadKeySoundBankPayload(std::span<const uint8_t>(data + 1, size - 1), hints[data[0] % 6], used,
                            bank);
    for (const uint32_t id : bank.GetIds()) {
        bank.GetPcm16(id);
    }
    return 0;
}

}  // namespace fuzz_note_bank
