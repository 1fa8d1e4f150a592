#pragma once

// The refusal texts of promoter and student requests, shared by the hall, the room and the shop.

#include <cstdint>

// The UTF-8 text of a refusal code 1-6; null for any other code.
const char* PromoterRefusalText(int32_t code);

// Writes the code's text into the message box the caller has opened; opens none, and leaves the
// box as it is for a code without text.
void ShowPromoterRefusal(int32_t code);
