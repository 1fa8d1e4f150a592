#pragma once

// The player's settings: the four-key (two sets), six-key and drum key bindings, the volumes,
// the note display and effect options, the window mode and the security password's switch.
// Volumes and the two effect boxes take effect at once and the volumes go back to what the
// dialog found when it is closed unsaved; everything else waits for "save", which also sends
// the whole option block (2039). The dialog stays open after saving.
//
// A key slot is armed by its check or by its key cap; a key pressed then is bound to it (a key
// without a picture is refused and the slot stays armed) and the next slot of the same set is
// armed, round the set.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CCtl3StateButton;
class CCtlScrollBar;
}  // namespace Ctl2D

class COptionDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "OptionDlg\\OptionDlg.xml";
    static constexpr const char* KEY_PICTURES  = "lobbyDlg\\Keys\\";
    static constexpr int         FOUR_KEYS     = 8;  // set 1 then set 2
    static constexpr int         SIX_KEYS      = 6;
    static constexpr int         DRUM_KEYS     = 2;
    static constexpr int32_t     TRANSPARENCY_STEP = 10;

    COptionDlg();
    ~COptionDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override;

    // The key picture's name ("space"), or null for a key that cannot be bound.
    static const char* KeyName(uint32_t code);

    // The player's actions, as the controls call them.
    void PressKey(uint32_t code);  // to the armed slot of the key window shown
    void Save();
    void Defaults();
    void CloseUnsaved();  // "close", "exit", Escape: the volumes found at opening come back

    bool    IsWindowModeChanged() const { return m_windowModeChanged != 0; }
    void    ClearWindowModeChanged() { m_windowModeChanged = 0; }  // the owner has redrawn
    uint8_t GetFourKey(int slot) const { return m_fourKeys[static_cast<size_t>(slot)]; }
    uint8_t GetSixKey(int slot) const { return m_sixKeys[static_cast<size_t>(slot)]; }
    uint8_t GetDrumKey(int slot) const { return m_extraKeys[static_cast<size_t>(slot)]; }

private:
    enum class KeyKind { Four, Six, Drum };

    Ctl2D::CCtl3StateButton* Check(const std::string& name) const;
    bool IsChecked(const std::string& name) const;
    void SetChecked(const std::string& name, bool checked) const;
    static void ApplyScreenLight();  // the full-screen glow as the record's option says
    void ShowWindow(const std::string& name, bool shown) const;
    void Bind(const std::string& name, void (COptionDlg::*handler)(int32_t, Ctl2D::CCtlEventSink*, uint32_t));
    void ShowKey(const std::string& label, uint8_t code);
    void ShowAllKeys();
    void ShowRecord();  // sliders and radios from the settings record
    void ShowPasswordSwitch() const;
    void BindCap(const std::string& name);
    void ArmSlot(const std::string& name);
    bool BindSlot(const char* prefix, int first, int count, uint8_t* codes, const char* labelPrefix,
                  uint32_t code);

    void OnTab(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnKeyKind(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnSlot(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnRadio(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnEffectBox(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnCancelClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnSaveClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnDefaultClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnPasswordSwitch(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnVolume(Ctl2D::CCtlEventSink* sender, int32_t value);
    void OnCap(Ctl2D::CCtlEventSink* sender, int32_t x, int32_t y);
    void OnKeyDown(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);

    std::array<uint8_t, FOUR_KEYS> m_fourKeys{};
    std::array<uint8_t, SIX_KEYS>  m_sixKeys{};
    std::array<uint8_t, 4>         m_extraKeys{};  // the drum keys first
    std::array<uint8_t, 3>         m_openVolumes{};
    Ctl2D::CCtlScrollBar*          m_volumes[3]    = {};
    Ctl2D::CCtlScrollBar*          m_transparency  = nullptr;
    Ctl2D::CCtlEventSink*          m_keyCatcher    = nullptr;  // takes the keys pressed
    KeyKind                        m_keyKind       = KeyKind::Four;
    uint8_t                        m_windowChoice  = 0;
    uint8_t                        m_windowModeChanged = 0;
    uint8_t                        m_closing           = 0;
};
