#pragma once

// The current picture folder: put in front of every picture or animation name a control or an
// effect looks up. Per thread, like the current pack: a state builds its screen on its loading
// thread while the main thread draws.

#include <string>
#include <string_view>

const std::string& GetPicFolder();
void               SetPicFolder(std::string_view folder);
// A name under the current folder, made in one allocation (GetPicFolder() + name makes up to
// three, and a layout load makes one such name for nearly every control).
std::string        InPicFolder(std::string_view name);

// Sets the folder for a scope and puts the previous one back, whatever happens inside.
class CPicFolderScope {
public:
    explicit CPicFolderScope(std::string_view folder) : m_saved(GetPicFolder()) {
        SetPicFolder(folder);
    }
    ~CPicFolderScope() { SetPicFolder(m_saved); }
    CPicFolderScope(const CPicFolderScope&)            = delete;
    CPicFolderScope& operator=(const CPicFolderScope&) = delete;

private:
    std::string m_saved;
};
