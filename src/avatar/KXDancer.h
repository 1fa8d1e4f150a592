#pragma once

// The dancer of the beat-battle stage: a dancer that also keeps the seat's running score, the
// last echoed judgement's score, the pet sub-modes' two scores and turn, where it stands among
// the teams and the costume flags its idles follow.

#include <cstdint>

#include "avatar/Dancer.h"

class CKXDancer : public CDancer {
public:
    CKXDancer(uint8_t gender, CAvatarModel* model, CAvatarModel* companion);
    ~CKXDancer();

    int32_t totalScore       = 0;
    int32_t lastJudgeScore   = 0;
    int32_t kxJudgeScore     = 0;
    int32_t kxPetScore       = 0;
    uint8_t kxPetTurnPending = 0;
    // The pet sub-modes' turn marks over the seat: whose bar it is, and since when.
    uint8_t  playerTurnMark   = 0;
    uint8_t  petTurnMark      = 0;
    uint32_t turnTime         = 0;
    uint8_t stageSide        = 255;  // 0 side A, 1 B, 2 C; 255 outside the team layouts
    uint8_t flying           = 0;
    uint8_t secondCostume    = 0;
    uint8_t seat             = 255;
};
