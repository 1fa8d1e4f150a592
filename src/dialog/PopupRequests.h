#pragma once

// What a pop-up of the state manager (the activity hub) asks of the current state: one byte a
// request, set by the pop-up's buttons. The state acts on at most one a frame, clears its byte
// and marks the pop-up closed; the state manager then deletes it.

#include <array>
#include <cstddef>
#include <cstdint>

class IPopupRequests {
public:
    // The first five are the ones every holder may serve; the rest are the hub's own reminders,
    // its shop and match buttons, which only the states that offer them read.
    enum Request : size_t {
        Items,
        PartnerPet,
        Refine,
        Wardrobe,
        EventInquiry,
        PlayerList,
        Activities,
        Community,
        Garden,
        Shop,
        Match,
        Count
    };

    virtual ~IPopupRequests() = default;

    std::array<uint8_t, Count> requests{};
};
