#pragma once

// A state for fuzz targets that feed the router: it reads the start of every message it gets.

#include "net/Msg.h"
#include "state/IState.h"

class CFuzzReadingState final : public IState {
public:
    void Initialize() override {}
    void Exit() override {}
    void MainStep() override {}
    void OnMessage(CMsg& msg) override {
        uint32_t value = 0;
        MsgReadDword(msg, value);
    }
    void Render3D() override {}
    void RenderOverUI() override {}
};
