#pragma once

// The server's word that the player's answer to a promoter (4506) or to a student (4516) has
// been passed on, as every social screen shows it.

#include <cstdint>

// 4506. `lastAnswer` is the refusal byte of the player's last answer to an invitation: a yes
// (0) makes the local player one with a promoter, and the answer is spent (255).
void ShowPromoterAnswerSent(uint8_t& lastAnswer);
// 4516.
void ShowStudentAnswerSent();
