#pragma once

// The desktop clipboard as UTF-8 text. The SDL clipboard needs the video subsystem; without it
// the clipboard reads as empty and takes nothing.

#include <optional>
#include <string>

class IClipboard {
public:
    virtual ~IClipboard() = default;

    virtual std::optional<std::string> GetText()                       = 0;  // nullopt: none
    virtual bool                       SetText(const std::string& utf8) = 0;
};

class CSdlClipboard final : public IClipboard {
public:
    std::optional<std::string> GetText() override;
    bool                       SetText(const std::string& utf8) override;
};
