#pragma once

// The controls a figure carries over itself that the control layer makes for it: a companion's
// name tag (a window holding a centred label) and a panel of marks on an interface layer (the
// hunt marks over a monster). The figures keep when and where they show (avatar/AvatarMarks.h).

#include <memory>
#include <string_view>

#include "2DControl/CtlStatic.h"
#include "avatar/AvatarMarks.h"

namespace Ctl2D {

class CCtlLabel;

// A window that belongs to its figure, with the name centred on a 700-wide label; a screen may
// link the window into its tree, which only unlinks it.
class CCtlAvatarNameTag : public IAvatarNameTag {
public:
    CCtlAvatarNameTag();

    void SetName(std::string_view name) override;
    void PlaceMark(float x, float y) override { m_window.PlaceMark(x, y); }
    void Show(bool show) override { m_window.Show(show); }
    bool IsShown() const override { return m_window.IsShown(); }
    void ScaleMark(float scale) override { m_window.ScaleMark(scale); }

    CCtlWindow*      GetWindow() { return &m_window; }
    const CCtlLabel* GetLabel() const { return m_label; }

private:
    CCtlStatic m_window;
    CCtlLabel* m_label = nullptr;  // owned by the window
};

// A shown panel on `layer` (none: a window of its own) that owns the marks made on it.
class CCtlMarkPanel : public IAvatarMarkPanel {
public:
    static std::unique_ptr<CCtlMarkPanel> Make(const char* picture, const DevRect& rect,
                                               CCtlWindow* layer);

    IAvatarMark& Panel() override { return m_panel; }
    IAvatarMark* AddMark(const char* picture, const DevRect& rect) override;

private:
    CCtlMarkPanel() = default;

    CCtlStatic m_panel;
};

// The maker a figure is given to put its mark panel on `layer`.
AvatarMarkPanelMaker MarkPanelsOn(CCtlWindow* layer);

}  // namespace Ctl2D
