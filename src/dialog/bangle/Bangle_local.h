#pragma once

// Small steps on the dialog layer's controls that the bangle dialogs share, the record of the
// picture each picture control shows, and the gift list rows. A control the layout lacks is
// passed over.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/bangle/BangleRules.h"

class CMsg;
class CDialogBase;

namespace bangle {

using layerctl::Bind;
using layerctl::Check;
using layerctl::EditText;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsEnabled;
using layerctl::IsVisible;
using layerctl::SetEditText;
using layerctl::SetLabelText;
using layerctl::Show;
void MoveTo(const std::string& name, float x, float y);
void LoadPictures();  // the BangleSystem picture folder, once
// The engraving label style: the shown text's colour and shadow.
void StyleEngraving(const std::string& name);
// The shared box with a close button and a UTF-8 text; null text shows nothing.
void Notice(const char* utf8);
// A question (OK and Cancel) with a GBK text; `onOk` runs on OK only, while `life` lives.
std::weak_ptr<CDialogBase*> Ask(const std::string& gbk, std::weak_ptr<CDialogBase*> life,
                                std::function<void()> onOk);
void                        CloseOwnBox(const std::weak_ptr<CDialogBase*>& box);

// The picture each picture control was last given, by name: what the dialog shows.
class CPictureBoard {
public:
    void               Set(const std::string& control, const std::string& picture);
    void               Blank(const std::string& control) { Set(control, PIC_EMPTY); }
    const std::string& Get(const std::string& control) const;  // empty: never set

private:
    std::map<std::string, std::string> m_shown;
};

// Moves the controls of a design to their places; other designs stay.
void Place(int32_t bangle);

// The recent gifts: the last 15005 list, shown five rows from the scroll bar's position.
class CGiftRows {
public:
    void                          Bind();              // the scroll bar and its position handler
    void                          OnGifts(CMsg& msg);  // 15005
    void                          ShowFrom(int32_t first);  // above the scroll range: nothing
    const std::vector<GiftEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<GiftEntry> m_entries;
};

}  // namespace bangle
