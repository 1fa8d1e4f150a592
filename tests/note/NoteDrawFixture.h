#pragma once

// A note engine drawing onto the recording device through an immediate sprite batch, on a
// clock held still and moved by the test, with one 64 x 32 picture for every note image.

#include <gtest/gtest.h>

#include <memory>

#include "2DControl/CtlSprite.h"
#include "2DControl/UISpriteBatch.h"
#include "CaptureDevice.h"
#include "note/NewNote.h"
#include "platform/LocalTime.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"

constexpr int32_t NO_REF = -10000;

class NoteDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<CCaptureDevice>();
        m_device    = device.get();
        m_sys.InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(&m_sys);
        m_batch    = std::make_unique<CUISpriteBatch>(&m_sys);
        m_batch->SetDeferred(false);
        SetSpriteBatch(m_batch.get());
        m_texture = m_textures->CreateBlank("note", 64, 32, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
        ASSERT_EQ(m_textures->GetImageWidth(m_texture), 64u);
        ASSERT_EQ(m_textures->GetImageHeight(m_texture), 32u);
        m_time = CreateLocalTime();
        m_time->SetStep(0);
        m_time->SetTime(10000);
        m_note.SetLocalTime(m_time.get());
        m_note.SetFieldSprite(&m_sprite);
        m_note.SetNoteImages(std::vector<uint32_t>(64, m_texture));
        m_device->BeginScene();
    }
    void TearDown() override {
        m_device->EndScene();
        SetSpriteBatch(nullptr);
    }

    void Room(uint8_t keyMode, uint8_t direction) {
        SNoteRoomInputs room;
        room.keyMode       = keyMode;
        room.noteDirection = direction;
        m_note.SetRoomInputs(room);
    }
    // Draws one picture and returns what reached the device.
    const std::vector<CapturedDraw>& Draw(float x, float y, DevRect rect,
                                          CNewNote::SPieceFlags flags = {}, int32_t active = 1,
                                          uint32_t colour = 0xFFFFFFFFu, int32_t ref = NO_REF) {
        m_device->draws.clear();
        m_note.DrawNoteSprite(x, y, m_texture, &rect, flags, ref, active, colour);
        return m_device->draws;
    }
    // A corner as the field placed it: the batch moves quads half a pixel up and left, so
    // texel centres fall on pixel centres, before any transform.
    static VtxPosColorTex Corner(const CapturedDraw& d, size_t i) {
        VtxPosColorTex v = d.Vertex<VtxPosColorTex>(i);
        v.x += 0.5f;
        v.y += 0.5f;
        return v;
    }

    CRenderSysD3D                   m_sys;
    CCaptureDevice*                 m_device = nullptr;
    std::unique_ptr<CTextureMgr>    m_textures;
    std::unique_ptr<CUISpriteBatch> m_batch;
    std::unique_ptr<ILocalTime>     m_time;
    CHudSprite                      m_sprite;
    CNewNote                        m_note;
    uint32_t                        m_texture = 0;
};
