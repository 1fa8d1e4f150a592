#include "dialog/house/AvtDepartDlg.h"

#include <utility>

#include "platform/LogMgr.h"

CAvtDepartDlg::CAvtDepartDlg(int32_t itemCode, std::vector<CMyItem> items, int32_t selected)
    : m_itemCode(itemCode), m_items(std::move(items)), m_selected(selected) {}

void CAvtDepartDlg::Create() {
    MRV_LOG_INFO("the item depart dialog is not built yet (item %d); it closes", m_itemCode);
    MarkClosed();
}
