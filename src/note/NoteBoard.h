#pragma once

// The owner of one board's note engine in a play state. Each frame it advances the engine and
// turns the frame's bound key events into presses and releases of the lanes.

#include <cstdint>
#include <memory>

#include "note/NewNote.h"

class CKeyBindings;

class CNoteBoard {
public:
    // The judge grades every hit; the engine owns it from here.
    CNoteBoard(const SNoteRoomInputs& room, std::unique_ptr<IJudgeScript> judge);
    ~CNoteBoard();
    CNoteBoard(const CNoteBoard&)            = delete;
    CNoteBoard& operator=(const CNoteBoard&) = delete;

    CNewNote* GetNote() const { return m_note.get(); }
    // Where the frame's key events come from; the process-wide bindings unless a test sets one.
    void SetKeyBindings(CKeyBindings* bindings) { m_bindings = bindings; }

    void Update(int32_t keyFlag);
    void ProcessKeyEvents(int32_t keyFlag);
    void OnKeyDown(int32_t lane);
    void OnKeyUp(int32_t lane);
    void Unload();  // releases the chart and deletes the engine

    void SelectLaneSet0();
    void SelectLaneSet1();
    void SelectLaneSet2();
    void StartNoteBlink();
    void StopNoteBlink();
    void StartItemEffect(int32_t kind);
    void StopItemEffect(int32_t kind);

    // The lane of a bound key code, -1 for keys that are no lane.
    static int32_t LaneOfKey(uint32_t keyCode);

private:
    std::unique_ptr<CNewNote> m_note;
    uint8_t                   m_keyMode  = 0;
    CKeyBindings*             m_bindings = nullptr;
};
