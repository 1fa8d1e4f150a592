#pragma once

// Promoters and students as every social screen meets them: another player's invitation to
// become a student (4504) or application to become one (4514), their yes/no questions and
// answers (4505, 4515), the results of the player's own requests (4507, 4517), and the server's
// word that the player's answer has been passed on (4506, 4516). Names from the wire are cut to
// a nickname on a whole character and joined into the texts, never used as formats.

#include <cstdint>
#include <optional>
#include <string>

#include "net/Msg.h"

// 4506. `lastAnswer` is the refusal byte of the player's last answer to an invitation: a yes
// (0) makes the local player one with a promoter, and the answer is spent (255).
void ShowPromoterAnswerSent(uint8_t& lastAnswer);
// 4516.
void ShowStudentAnswerSent();

// 4504: str promoter, i32 value.
struct PromoterInvitation {
    std::string promoter;  // GBK
    int32_t     value = 0;
};
std::optional<PromoterInvitation> ReadPromoterInvitation(CMsg& msg);
std::string PromoterInvitationQuestion(const PromoterInvitation& invitation);  // GBK
// 4505: the refusal byte (0 for Yes, answer 3) with the invitation's fields.
CMsg    PromoterInvitationAnswer(int32_t answer, const PromoterInvitation& invitation);
uint8_t PromoterRefusalOf(int32_t answer);

// 4514: str student.
std::optional<std::string> ReadStudentApplication(CMsg& msg);
std::string                StudentApplicationQuestion(const std::string& student);  // GBK
CMsg StudentApplicationAnswer(int32_t answer, const std::string& student);          // 4515

// 4507 (the player's invitation as a promoter) and 4517 (the player's application to one):
// str name, u8 refused; refused 0: u8 code, 0 accepted, else the refusal's code.
struct PromoterAnswer {
    std::string name;  // GBK
    uint8_t     refused = 0;
    uint8_t     code    = 0;
};
std::optional<PromoterAnswer> ReadPromoterAnswer(CMsg& msg);
