#pragma once

// A message a state under test handed to the network, as the play states' tests keep it: its id,
// the flag it went with and its body's bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct Sent {
    uint16_t             id;
    int32_t              flag;
    std::vector<uint8_t> body;

    // The value at `offset` of the body; a body too short for it fails the test and reads 0.
    template <typename T>
    T At(size_t offset) const {
        T value{};
        EXPECT_LE(offset + sizeof(T), body.size());
        if (offset + sizeof(T) <= body.size()) {
            std::memcpy(&value, body.data() + offset, sizeof(T));
        }
        return value;
    }
};
