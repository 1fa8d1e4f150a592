/*
 * Builds a figure's name tag and mark panels out of ordinary controls. Each wrapper holds its
 * window as a member marked as owned elsewhere, so a parent's tree must not delete it, while the
 * labels made inside belong to that window. Marks start hidden.
 */
#include "2DControl/CtlAvatarMarks.h"

#include "2DControl/CtlLabel.h"

namespace Ctl2D {

CCtlAvatarNameTag::CCtlAvatarNameTag() {
    m_window.SetOwnedElsewhere(true);
    // The tag stands at the head less (60, 20); its 700-wide label centres the name there.
    static constexpr DevRect kLabel{-290, 14, 410, 30};
    m_label = new CCtlLabel();
    m_label->Create(nullptr, &kLabel, &m_window);
    m_label->SetAlign(TEXT_CENTRE);
    m_label->SetTextColour(0xFF2B2B2Bu);
}

void CCtlAvatarNameTag::SetName(std::string_view name) {
    m_label->SetText(name);
}

std::unique_ptr<CCtlMarkPanel> CCtlMarkPanel::Make(const char* picture, const DevRect& rect,
                                                   CCtlWindow* layer) {
    std::unique_ptr<CCtlMarkPanel> made(new CCtlMarkPanel);
    // Set before Create links the panel into the layer, because this object owns the panel. A
    // failed Create returns null.
    made->m_panel.SetOwnedElsewhere(true);
    if (!made->m_panel.Create(picture, &rect, layer)) {
        return nullptr;
    }
    made->m_panel.Show(true);
    return made;
}

IAvatarMark* CCtlMarkPanel::AddMark(const char* picture, const DevRect& rect) {
    auto mark = std::make_unique<CCtlLabel>();
    if (!mark->Create(picture, &rect, &m_panel)) {
        return nullptr;
    }
    mark->Show(false);
    return mark.release();  // the panel owns it
}

AvatarMarkPanelMaker MarkPanelsOn(CCtlWindow* layer) {
    // The lambda keeps the bare layer pointer, so the layer must outlive each use of the maker.
    return [layer](const char* picture, const DevRect& rect) -> std::unique_ptr<IAvatarMarkPanel> {
        return CCtlMarkPanel::Make(picture, rect, layer);
    };
}

}  // namespace Ctl2D
