#pragma once

// The item depart dialog: a permanent clothing item chosen in the wardrobe is split into
// materials. It shows the item, its name, "永久" and the four lines "AvatarDepart.txt" gives
// for the item's part group; "Depart" asks the server (2143), whose answer (2144) closes the
// dialog, with the materials announced when the split went through. Its owner then opens the
// wardrobe again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/item/MyItemList.h"

namespace Ctl2D {
class CCtlAvtShow;
class CCtlLabel;
class CCtlReportList;
}  // namespace Ctl2D

class CAvtDepartDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "MyHouseDlg\\AvtDepartDlg.xml";
    static constexpr const char* PICTURES      = "MyHouseDlg\\";
    static constexpr const char* TABLE         = "AvatarDepart.txt";
    static constexpr size_t      TABLE_ROWS    = 260;
    static constexpr size_t      TABLE_COLUMNS = 260;
    static constexpr uint32_t    ROW_COLOUR    = 0xFF3B0065;
    static constexpr int32_t     MATERIALS     = 27;  // names by the reply's material number
    static constexpr uint8_t     WINGS         = 26;  // counted up over the reply

    // Row k: the fields of the k-th non-empty line, at most TABLE_COLUMNS of them.
    using DepartTable = std::vector<std::vector<std::string>>;
    struct Material {
        uint8_t number = 0;
        uint8_t count  = 0;
    };

    // The item to split, a copy of the wardrobe's shown list and the item's index in it.
    CAvtDepartDlg(int32_t itemCode, std::vector<CMyItem> items, int32_t selected);
    ~CAvtDepartDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnDepartClick();  // asks for the split; again only once the answer has come

    int32_t                     GetItemCode() const { return m_itemCode; }
    int32_t                     GetSelected() const { return m_selected; }
    const std::vector<CMyItem>& GetItems() const { return m_items; }
    const DepartTable&          GetTable() const { return m_table; }

    // The table's rows from the file's text: fields cut at commas, a run of commas one cut.
    static DepartTable ParseTable(std::string_view text);
    // The table row of a dress part kind: its group (kind mod 100), one-pieces with coats and
    // two kinds of shoes together; -1 for an item the dress table does not know.
    static int32_t PartGroup(int32_t partKind);
    // The announcement's lines (GBK): a line a material, the wings' counts added up last; a
    // material without a name is left out.
    static std::string ResultText(const std::array<Material, 3>& materials);

private:
    void BindControls();
    void LoadTable();
    void FillItem();
    void OnDepartAck(CMsg& msg);

    int32_t              m_itemCode = 0;
    std::vector<CMyItem> m_items;
    int32_t              m_selected = 0;
    DepartTable          m_table;
    uint8_t              m_departSent = 0;  // a split asked for, its answer not yet read

    Ctl2D::CCtlAvtShow*    m_show  = nullptr;
    Ctl2D::CCtlLabel*      m_name  = nullptr;
    Ctl2D::CCtlLabel*      m_limit = nullptr;
    Ctl2D::CCtlReportList* m_lines = nullptr;
};
