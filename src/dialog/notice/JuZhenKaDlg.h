#pragma once

// The matrix-card dialog: the server names three cells of the player's card (six characters,
// two a cell); the player types the three codes. OK sends the cells as received and the codes
// joined in order (1027) and puts the login's wait box back; Cancel sends nothing.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"

class CJuZhenKaDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT     = "logindlg\\JuZhenKaDlg.xml";
    static constexpr size_t      CELL_BYTES = 6;  // three cells of two characters
    static constexpr int32_t     CELLS      = 3;

    // A shorter string shows what it has; a longer one is cut to six bytes.
    explicit CJuZhenKaDlg(const std::string& cells);
    ~CJuZhenKaDlg() override;

    void Create() override;

    void OnOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnCancel(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);

    const std::string& GetCells() const { return m_cells; }
    // The label text of cell i: its two characters, or what the string has of them.
    std::string CellLabel(int32_t index) const;

private:
    std::string m_cells;
    bool        m_answered = false;
};
