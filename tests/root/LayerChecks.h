#pragma once

// The layout check on the live screen: every layer that holds a shown control is checked as a
// screen of its own (a dialog apart from the screen under it): shown controls overlap only as a
// control on its panel, every shown text fits, and a message box's only button is in its middle. Name tags that ride over a scene's figures go
// under the screen and under nearer figures' tags, as the figures do.

#include <string>
#include <vector>

#include "2DControl/CtlWindow.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "dialog/notice/BroadcastBanner.h"

inline constexpr const char* LAYER_NAMES[UI_LAYER_COUNT] = {
    "back layer",        "play pieces",   "play layer",     "screen",
    "loudspeaker layer", "reward layer",  "dialog layer",   "message box",
    "pop menu",          "tooltip layer", "video layer",    "notice layer",
    "notices",           "picture check", "security layer", "modal layer",
};

struct FigureTag {
    const Ctl2D::CCtlWindow* window;
    float                    depth;
};

// The broadcast banner runs over every layer of the screens the walk visits.
inline const std::vector<LayoutCheck::Overlay> BANNER = {
    {"the broadcast banner", CBroadcastBanner::BACK_AREA},
    {"the banner's decoration", CBroadcastBanner::DECORATION_AREA},
};

// Where a window is drawn among its siblings: the first child first.
inline int32_t DrawIndex(const Ctl2D::CCtlWindow& window) {
    int32_t index = 0;
    for (const Ctl2D::CCtlWindow* sibling =
             window.GetParent() != nullptr ? window.GetParent()->GetFirstChild() : nullptr;
         sibling != nullptr && sibling != &window; sibling = sibling->GetNextSibling()) {
        ++index;
    }
    return index;
}

// The tags are drawn far under near, as their figures are.
inline std::vector<std::string> CheckTagOrder(const std::string&            screen,
                                              const std::vector<FigureTag>& tags) {
    std::vector<std::string> problems;
    for (const FigureTag& far : tags) {
        for (const FigureTag& near : tags) {
            if (far.window->IsShownFlag() && near.window->IsShownFlag() &&
                far.window->GetParent() == near.window->GetParent() && far.depth > near.depth &&
                DrawIndex(*far.window) > DrawIndex(*near.window)) {
                problems.push_back(screen + ": the tag " + LayoutCheck::Describe(*far.window) +
                                   " of a farther figure is drawn over " +
                                   LayoutCheck::Describe(*near.window));
            }
        }
    }
    return problems;
}

// The first window named `name` under `root`.
inline const Ctl2D::CCtlWindow* WindowNamed(const Ctl2D::CCtlWindow& root, const std::string& name) {
    for (const Ctl2D::CCtlWindow* child = root.GetFirstChild(); child != nullptr;
         child                          = child->GetNextSibling()) {
        if (child->GetName() == name) {
            return child;
        }
        if (const Ctl2D::CCtlWindow* const found = WindowNamed(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The message box's frame shows its buttons in a row: a button shown alone stands in the middle.
inline std::vector<std::string> CheckLoneBoxButton(const Ctl2D::CCtlWindow& root,
                                                   const std::string&       screen) {
    const Ctl2D::CCtlWindow* const frame = WindowNamed(root, "NoticeDlg");
    if (frame == nullptr || !frame->IsShownFlag()) {
        return {};
    }
    std::vector<const Ctl2D::CCtlWindow*> shown;
    for (const Ctl2D::CCtlWindow* button = frame->GetFirstChild(); button != nullptr;
         button                          = button->GetNextSibling()) {
        if (button->GetType() == Ctl2D::CTL_BUTTON && button->IsShownFlag()) {
            shown.push_back(button);
        }
    }
    if (shown.size() != 1) {
        return {};
    }
    const float off =
        2 * shown[0]->m_x + static_cast<float>(shown[0]->GetWidth() - frame->GetWidth());
    if (off >= -2 && off <= 2) {
        return {};
    }
    return {screen + ": " + LayoutCheck::Describe(*shown[0]) +
            ", the only button of the box, is not in the middle of " +
            LayoutCheck::Describe(*frame)};
}

// What the check finds on every layer that holds a shown control, each layer on its own.
// `overlays` are what the interface draws over every layer (by default the broadcast banner).
inline std::vector<std::string> CheckLayers(
    const std::string& screen, const std::vector<FigureTag>& tags = {},
    const std::vector<LayoutCheck::Overlay>& overlays = BANNER) {
    std::vector<const Ctl2D::CCtlWindow*> tagWindows;
    for (const FigureTag& tag : tags) {
        tagWindows.push_back(tag.window);
    }
    std::vector<std::string> problems = CheckTagOrder(screen, tags);
    for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
        const Ctl2D::CCtlStatic* const root = g_pMrvUIMgr->GetLayerRoot(layer);
        if (root == nullptr || !root->IsShownFlag() || !root->HasChildren()) {
            continue;
        }
        const std::string name = screen + ", " + LAYER_NAMES[layer];
        for (const std::vector<std::string>& found :
             {LayoutCheck::FindOverlaps(*root, name, overlays, tagWindows),
              LayoutCheck::FindTextsThatDoNotFit(*root, name, LayoutCheck::Shown::Only),
              CheckLoneBoxButton(*root, name)}) {
            problems.insert(problems.end(), found.begin(), found.end());
        }
    }
    return problems;
}
