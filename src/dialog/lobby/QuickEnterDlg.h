#pragma once

// Chooses what the quick join looks for: a game mode and, for the fashion mode, a notes mode.
// OK marks the choice taken and closes; the owner then reads the codes and searches its rooms.

#include <cstdint>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CCtlReportList;
}

class CQuickEnterDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "StateCommunityHall\\QuickEnter.xml";

    static constexpr uint8_t TEAM_ANY         = 0xFF;
    static constexpr uint8_t TEAM_ANY_NORMAL  = 0xFE;
    static constexpr uint8_t TEAM_SKY_DANCE   = 0xFD;  // any beat-battle room
    static constexpr uint8_t TEAM_MONSTER     = 0xFA;

    CQuickEnterDlg();
    ~CQuickEnterDlg() override;

    void Create() override;

    // The player's actions, as the controls call them.
    void ToggleGameList();
    void ToggleNotesList();
    void ChooseGameMode(int32_t index);
    void ChooseNotesMode(int32_t index);
    void Ok();

    bool    IsOk() const { return m_ok != 0; }
    uint8_t GetGameMode() const { return m_gameMode; }
    uint8_t GetTeam() const { return m_team; }
    uint8_t GetNote() const { return m_note; }
    uint8_t GetThird() const { return m_third; }
    uint8_t GetKind() const { return m_kind; }

private:
    void FillNotesList(const char* const* items, size_t count);
    void ShowLabel(const char* control, const char* utf8) const;

    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnGameDrop(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnNotesDrop(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnGameRow(Ctl2D::CCtlEventSink* sender, int32_t row);
    void OnNotesRow(Ctl2D::CCtlEventSink* sender, int32_t row);

    Ctl2D::CCtlEventSink*  m_okButton    = nullptr;
    Ctl2D::CCtlEventSink*  m_cancel      = nullptr;
    Ctl2D::CCtlEventSink*  m_notesDrop   = nullptr;
    Ctl2D::CCtlReportList* m_gameList    = nullptr;
    Ctl2D::CCtlReportList* m_notesList   = nullptr;
    uint8_t                m_gameMode    = 0;
    uint8_t                m_team        = TEAM_ANY;
    uint8_t                m_note        = 0;
    uint8_t                m_third       = 0;
    uint8_t                m_kind        = 0;
    uint8_t                m_ok          = 0;
    int32_t                m_notesIndex  = 0;
};
