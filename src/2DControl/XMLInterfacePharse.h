#pragma once

// The layout reader: turns an XML layout (GBK text that declares GB2312) into a tree of
// controls. Screen layouts configure a given control (a layer root) and build their elements
// inside it; window layouts build theirs inside a given parent; tip layouts make tooltip
// windows. Every named control and effect is registered with the UI manager under its full
// name: the name prefix (the names of the InterfaceWindows being read, each followed by ':')
// and its own name.
//
// A load never throws: a file that cannot be read or parsed, a missing root, an unknown value
// or a failing element makes it return false with GetError() naming the file, the element and
// its line. What was built before the failure stays in the tree; the UI manager clears it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RenderDevice.h"

namespace pugi {
class xml_node;
}

namespace Ctl2D {

class CCtlLabel;
class CCtlStatic;
class CCtlTip;
class CCtlWindow;

class CXMLInterfacePharse {
public:
    static constexpr int    MAX_DEPTH           = 32;   // element nesting
    static constexpr int    MAX_INTERFACE_DEPTH = 8;    // InterfaceWindow files inside one another
    static constexpr size_t MAX_NAME_BYTES      = 255;  // a full name, as the name lookups hold it
    static constexpr size_t MAX_TIP_PATH_BYTES  = 259;
    static constexpr size_t MAX_FILE_BYTES      = 8u << 20;

    CXMLInterfacePharse();
    ~CXMLInterfacePharse();
    CXMLInterfacePharse(const CXMLInterfacePharse&)            = delete;
    CXMLInterfacePharse& operator=(const CXMLInterfacePharse&) = delete;

    void SetScreenSize(int32_t width, int32_t height);

    // From the calling thread's current pack.
    bool LoadScreen(CCtlStatic* screen, const char* path);
    bool LoadWindow(CCtlWindow* parent, const char* path);
    // The same from bytes in memory; `label` names them in errors.
    bool LoadScreenFromMemory(CCtlStatic* screen, std::string_view bytes, const std::string& label);

    const std::string& GetError() const { return m_error; }

    // A document being read and one element of it (XMLInterfacePharse_local.h).
    struct Document;
    class CElement;
    // A row of the control elements' table (XMLInterfacePharse_Controls.cpp).
    struct ControlElement;

private:

    bool ReadDocument(const char* path, Document& doc);
    bool ParseDocument(std::string_view gbk, const std::string& label, Document& doc);
    bool LoadScreenDocument(CCtlStatic* screen, Document& doc);

    bool CreateChildren(const pugi::xml_node& node, CCtlWindow* parent, int depth);
    bool CreateScreen(CElement& element, CCtlStatic* screen);
    CCtlStatic* CreateInterfaceWindow(CElement& element, CCtlWindow* parent, int depth);
    // Windows, buttons, labels, bars, lists and the other controls, one table row an element;
    // null for a name that is none of them.
    static const ControlElement* FindControlElement(std::string_view name);
    CCtlStatic* CreateControl(const ControlElement& row, CElement& element, CCtlWindow* parent);
    bool        CreateEffects(const pugi::xml_node& node, CCtlWindow* target);
    bool        CreateEffect(CElement& element, CCtlWindow* target);

    // The common attributes.
    bool ReadRect(CElement& element, DevRect* rect);
    bool ReadName(CElement& element, CCtlStatic* control);
    bool ReadTip(CElement& element, CCtlStatic* control);
    std::unique_ptr<CCtlTip> LoadTip(const std::string& tipName);

    bool Fail(const CElement& element, const std::string& what);
    bool FailDocument(const std::string& what);

    int32_t                m_screenWidth  = 800;
    int32_t                m_screenHeight = 600;
    std::string            m_prefix;  // name prefix
    std::string            m_error;
    std::vector<Document*> m_documents;  // being read, outermost first
    int                    m_interfaceDepth = 0;
};

// Formats into the label's text directly (no conversions), cut at 255 bytes on a character
// boundary.
void FormatString(CCtlLabel* label, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Ctl2D
