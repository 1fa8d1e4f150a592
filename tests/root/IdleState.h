#pragma once

// A state that does nothing: where a test's switch of states lands when the test only looks at
// the state it leaves.

#include "state/IState.h"

class CIdleState : public IState {
public:
    void Initialize() override {}
    void Exit() override {}
    void MainStep() override {}
    void Render3D() override {}
    void RenderOverUI() override {}
};
