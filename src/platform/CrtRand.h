#pragma once

// The C run time's rand/srand sequence, one state per thread as the game's run time kept it:
// state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF. A new thread starts at seed 1.
// Nothing in the client calls std::rand.

#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

void CrtSrand(uint32_t seed);
int  CrtRand();
