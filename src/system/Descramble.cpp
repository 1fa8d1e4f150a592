/*
 * Runs one key stream in either direction. The state restarts from the key at each call, so both
 * calls must cover the same range, from its first byte, to undo each other.
 */
#include "Descramble.h"

void DescrambleBytes(uint32_t key, uint8_t* first, uint8_t* last) {
    if (key == 0) {
        return;
    }
    uint32_t state = key;
    for (uint8_t* at = first; at != last; ++at) {
        state *= DESCRAMBLE_MULTIPLIER;
        *at = static_cast<uint8_t>(*at - static_cast<uint8_t>(state >> 16));
    }
}

void ScrambleBytes(uint32_t key, uint8_t* first, uint8_t* last) {
    if (key == 0) {
        return;
    }
    uint32_t state = key;
    for (uint8_t* at = first; at != last; ++at) {
        state *= DESCRAMBLE_MULTIPLIER;
        *at = static_cast<uint8_t>(*at + static_cast<uint8_t>(state >> 16));
    }
}
