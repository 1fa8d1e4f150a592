// The family emblems a player has collected: the list 7598 answers, ten cells at a time with the
// number held of each.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlScrollBar.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t EMBLEM_PICTURES = 16;  // "Emblem\big0.an" .. "big15.an"
constexpr size_t  EMBLEM_BYTES    = 3;   // u8 id, u16 count

}  // namespace

// A cell shows its emblem's picture and count; an id past the pictures shows an empty cell.
void CPlayerInformationDlg::ShowEmblems(size_t first) {
    for (int32_t i = 0; i < EMBLEM_SLOTS; ++i) {
        const size_t      index = first + static_cast<size_t>(i);
        const std::string n     = std::to_string(i);
        ShowPicture("Avtfamilly" + n, "");
        SetText("emblemnum" + n, "");
        if (index >= m_emblems.size()) {
            continue;
        }
        const Emblem& emblem = m_emblems[index];
        if (emblem.id < EMBLEM_PICTURES) {
            ShowPicture("Avtfamilly" + n, "Emblem\\big" + std::to_string(emblem.id) + ".an");
        }
        char count[16];
        std::snprintf(count, sizeof count, "X%2d", emblem.count);
        SetText("emblemnum" + n, count);
    }
}

void CPlayerInformationDlg::OnEmblemScroll(Ctl2D::CCtlEventSink*, int32_t position) {
    // Only a whole window of ten moves.
    if (position < 0 ||
        static_cast<size_t>(position) + static_cast<size_t>(EMBLEM_SLOTS) > m_emblems.size()) {
        return;
    }
    ShowEmblems(static_cast<size_t>(position));
}

// {i32 result; 0: i32 n, n x {u8 emblem id, u16 count}}. A count the body cannot hold, or a
// short body, changes nothing.
void CPlayerInformationDlg::OnEmblemListAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg)) {
        return;
    }
    std::vector<Emblem> emblems;
    if (result == 0) {
        int32_t count = 0;
        msg.ReadData(&count, 4);
        if (Short(msg)) {
            return;
        }
        if (count < 0 || static_cast<uint64_t>(count) * EMBLEM_BYTES > msg.GetRemaining()) {
            MRV_LOG_WARNING("the emblem list promises %d entries in %zu bytes; ignored", count,
                            msg.GetRemaining());
            return;
        }
        emblems.resize(static_cast<size_t>(count));
        for (Emblem& emblem : emblems) {
            MsgReadByte(msg, emblem.id);
            MsgReadWord(msg, emblem.count);
        }
        if (Short(msg)) {
            return;
        }
    }
    m_emblems = std::move(emblems);
    SetText("nownum", std::to_string(m_emblems.size()));
    SetText("allnum", std::to_string(EMBLEMS_IN_ALL));
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(C("emblem_scroll"))) {
        const int32_t range =
            std::max<int32_t>(0, static_cast<int32_t>(m_emblems.size()) - EMBLEM_SLOTS);
        bar->SetRange(0, range);
        bar->SetPosition(std::clamp(bar->GetPosition(), 0, range));
    }
    ShowEmblems(0);
}
