#pragma once

// The layout check: what a person sees of one screen, read from the controls a layout made.
// One screen is one control tree (a layer of the UI manager): a dialog over a screen is its own
// screen and is checked on its own.
//
// What shows. A control shows when it and its ancestors are shown and not faded out. It draws
// its picture at the picture's own size (unless it stretches it), and a picture that is wholly
// clear draws nothing (a surface that only takes the pointer). It draws its text where its font
// lays the text out; an empty label, a number, an edit box or a list holds its whole rectangle
// for the text that comes later.
//
// Overlaps. A control may share pixels with another only as a control on its panel: its
// picture or its text lies wholly on the picture of a panel drawn before it, away from the
// panel's own text. Nothing may lie on a text, no text may cross a picture's edge, and a
// control's own text lies on its own picture. A child's picture lies wholly on the picture of
// each ancestor it meets (its panel), unless it is off the screen or a part a compound control
// lays out for itself (a list's scroll bar); otherwise a child and its ancestors are a panel and
// its contents, whatever their rectangles. A window may lie over another window of the screen as a
// page does: what the other holds wholly under an opaque picture of the page is not seen, and
// not checked. Inside a report list, a cell's picture (a badge, a tile) may carry the cell's
// text wholly or lie beside it, not run onto part of it. An avatar view holding a figure is a
// picture over its whole rectangle; a picture may lie on part of it, as a speech bubble does,
// but not opaque over its middle half, where the figure stands.
//
// Fit. A text fits when the client's font lays it out inside its control's rectangle.
//
// Figures' tags. Windows that code moves with the scene's figures, such as name tags, belong to
// the scene: a tag may go under the screen's controls and under another tag, as its figure
// does (the caller checks that the nearer tag is drawn over the farther); a tag drawn over the
// screen is checked as any window. Within a tag, whose lines stand closer than the font's line
// height, texts meet only when their glyphs' bands (the font's pixel height) do, and a text may
// lie on the tag's own pictures drawn before it.
//
// Each problem names the screen, the controls and their rectangles on the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlWindow.h"

namespace LayoutCheck {

enum class Shown { Only, All };

// A picture that code draws over the screen's controls, such as the broadcast banner: no text
// of the screen may lie under it.
struct Overlay {
    std::string name;
    DevRect     rect;
};

// "Name (x,y wxh)", or the kind and the nearest named ancestor for a control without a name.
std::string Describe(const Ctl2D::CCtlWindow& control);

// The overlaps of the controls shown under `root` (needs the texture manager and the render
// device to read the pictures' alpha, and g_pFontMgr to place the texts).
std::vector<std::string> FindOverlaps(const Ctl2D::CCtlWindow& root, const std::string& screen,
                                      const std::vector<Overlay>&                  overlays = {},
                                      const std::vector<const Ctl2D::CCtlWindow*>& tags     = {});
// The texts under `root` that do not fit their controls at their fonts (needs g_pFontMgr);
// Shown::All also measures the hidden ones, which code shows later.
std::vector<std::string> FindTextsThatDoNotFit(const Ctl2D::CCtlWindow& root,
                                               const std::string& screen, Shown which);

// The texts a person reads under `root`: each shown control that draws its own text, with it.
std::vector<std::string> ShownTexts(const Ctl2D::CCtlWindow& root);

}  // namespace LayoutCheck
