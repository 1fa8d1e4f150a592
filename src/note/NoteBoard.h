#pragma once

// The owner of one board's note engine in a play state. Each frame it advances the engine and
// turns the frame's bound key events into presses and releases of the lanes.

#include <cstdint>
#include <memory>

#include "2DControl/CtlSprite.h"
#include "note/NewNote.h"
#include "note/NoteSkin.h"

class CKeyBindings;

// Screen-space 2D drawing over the settings' screen size, one unit a pixel with y downward,
// blended by source alpha; and the lit, unblended state the 3D passes expect back.
void SetScreenOrthoProjection(float width = 800, float height = 600);
void RestoreSpriteRenderState();

class CNoteBoard {
public:
    // The judge grades every hit; the engine owns it from here.
    CNoteBoard(const SNoteRoomInputs& room, std::unique_ptr<IJudgeScript> judge);
    ~CNoteBoard();
    CNoteBoard(const CNoteBoard&)            = delete;
    CNoteBoard& operator=(const CNoteBoard&) = delete;

    CNewNote* GetNote() const { return m_note.get(); }

    // The board's pictures, from the sample or game packs: board textures and the note image
    // list ("Datas\NoteImage.bin"), the effect list ("Datas\Effect.bin"). A missing picture
    // draws nothing; the thread's current pack is left on the effect pack.
    void LoadPictures(SNoteSkinInputs skin, uint32_t random);
    const SNoteSkinInputs& GetSkin() const { return m_skin; }
    // The note field, once a frame after the 3D pass (the effect layer with `drawEffects`).
    void Render(int32_t drawEffects);
    void SetScreenSize(int32_t width, int32_t height);
    // Where the frame's key events come from; the process-wide bindings unless a test sets one.
    void SetKeyBindings(CKeyBindings* bindings) { m_bindings = bindings; }

    void Update(int32_t keyFlag);
    void ProcessKeyEvents(int32_t keyFlag);
    // `stamp`: when the key moved, on the engine's play clock; none judges it at this frame.
    void OnKeyDown(int32_t lane, CNewNote::KeyStamp stamp = {});
    void OnKeyUp(int32_t lane, CNewNote::KeyStamp stamp = {});
    void OnLeanKey(uint32_t keyCode);  // the lean board's Shift keys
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
    CHudSprite                m_sprite;
    SNoteSkinInputs           m_skin;
    float                     m_screenWidth  = 800;
    float                     m_screenHeight = 600;
    uint8_t                   m_keyMode  = 0;
    CKeyBindings*             m_bindings = nullptr;
};
