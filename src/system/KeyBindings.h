#pragma once

// The key bindings turn each frame's physical key and dance-mat events into the logical keys
// of play: the lanes are named by keyboard codes (S, D, F, Space, J, K, L by default) and a
// binding maps a chosen keyboard key or a mat button code to a lane. Play states and the
// judgement scripts read the translated list; key downs are counted while the room is in play.

#include <cstdint>
#include <vector>

#include "system/InputEvent.h"

class CKeyBindings {
public:
    struct Binding {
        int32_t physical;
        int32_t logical;

        bool operator==(const Binding&) const = default;
    };

    CKeyBindings();
    virtual ~CKeyBindings();
    CKeyBindings(const CKeyBindings&)            = delete;
    CKeyBindings& operator=(const CKeyBindings&) = delete;

    virtual void InstallMatDefaults();  // the mat's direction buttons to the lanes; count = 0
    virtual void SetBinding(int32_t physical, int32_t logical);  // logical 0 removes
    virtual void ClearBindings();
    virtual void ClearTranslated();
    virtual const std::vector<InputEvent>& GetTranslated() const { return m_translated; }
    virtual void                           Translate(const InputEvent& event);
    // A bound key event made by the client itself (a developer's script pressing keys).
    void AppendTranslated(const InputEvent& event) { m_translated.push_back(event); }
    virtual void SetSourceFilter(int32_t highByte) { m_sourceFilter = highByte; }  // 0 or 0x8000
    virtual uint16_t GetPressCount() const { return m_pressCount; }
    virtual void     SetPressCount(uint16_t count) { m_pressCount = count; }

    // Borrowed; without a room nothing is counted.
    void SetRoomSource(const IInputRoomSource* room) { m_room = room; }

    const std::vector<Binding>& GetBindings() const { return m_bindings; }
    int32_t                     GetSourceFilter() const { return m_sourceFilter; }

private:
    void LogDropped(const InputEvent& event, const char* why) const;

    std::vector<Binding>    m_bindings;
    std::vector<InputEvent> m_translated;
    int32_t                 m_sourceFilter = 0;
    uint16_t                m_pressCount   = 0;
    const IInputRoomSource* m_room         = nullptr;
};

extern CKeyBindings* g_pKeyBindings;
