// The pictures of the sample installation folder: every picture a sample layout names is found
// the way a screen finds it, through its picture set in the UI pack and the texture it names; and
// every picture a picture list names is found the way the client reads the list, relative to the
// list's own folder; and the cursor pictures read as the cursor manager reads them.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "TestPaths.h"
#include "platform/RenderDeviceRecording.h"
#include "system/CursorMgr.h"
#include "system/FilePath.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Picture name as a screen asks for it (the layout's folder under Datas\UI, then the name)
// -> the layouts that name it.
std::map<std::string, std::set<std::string>> PicturesTheLayoutsName() {
    const std::filesystem::path                  ui = TestSourcePath("content/pack/Datas/UI");
    std::map<std::string, std::set<std::string>> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ui)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        const std::string layout = entry.path().lexically_relative(ui).generic_string();
        std::string folder = entry.path().parent_path().lexically_relative(ui).generic_string();
        folder             = folder == "." ? "" : folder + "/";
        std::replace(folder.begin(), folder.end(), '/', '\\');
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file(entry.path().c_str())) << layout;
        for (const pugi::xpath_node& found : document.select_nodes("//@*")) {
            const std::string value = found.attribute().value();
            if (value.size() > 3 && value.ends_with(".an")) {
                names[folder + value].insert(layout);
            }
        }
    }
    return names;
}

// The sample installation's archive open, as the client opens it, with a texture manager on
// a recording device.
class SamplePictures : public ::testing::Test {
protected:
    SamplePictures() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        m_render.InitializeWithDevice(std::make_unique<CRecordingDevice>());
        m_textures = std::make_unique<CTextureMgr>(&m_render);
    }
    ~SamplePictures() override {
        m_textures.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    CScopedCwd                   m_cwd;
    CRenderSysD3D                m_render;
    std::unique_ptr<CTextureMgr> m_textures;
};

TEST_F(SamplePictures, EveryPictureALayoutNamesIsInTheInstallation) {
    CUIPicMgr pictures;

    const std::map<std::string, std::set<std::string>> names = PicturesTheLayoutsName();
    ASSERT_GT(names.size(), 100u);
    std::set<std::string> sets;
    for (const auto& [name, layouts] : names) {
        sets.insert(ExtractFolderPath(name));
    }
    for (const std::string& set : sets) {
        EXPECT_NO_THROW(pictures.LoadPics(set)) << set;
    }
    for (const auto& [name, layouts] : names) {
        SCOPED_TRACE(name + " in " + *layouts.begin());
        std::vector<TexFrame> frames;
        pictures.GetAnim(name, &frames);
        ASSERT_FALSE(frames.empty()) << "no such picture in its set";
        for (const TexFrame& frame : frames) {
            EXPECT_TRUE(m_textures->IsValid(frame.texture)) << "its texture is not in the pack";
        }
    }
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The non-empty lines of a text file, without their line ends.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t                   at = 0;
    while (at < text.size()) {
        const size_t end  = std::min(text.find('\n', at), text.size());
        std::string  line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
        at = end + 1;
    }
    return lines;
}

// A file of the pack by its lookup key; nullopt when the pack lacks it.
std::optional<std::string> ReadPackText(const std::string& key) {
    CPackFile file;
    if (!file.Open(key)) {
        return std::nullopt;
    }
    std::string text(file.GetSize(), '\0');
    return file.Read(text.data(), static_cast<uint32_t>(text.size())) == text.size()
               ? std::optional<std::string>(text)
               : std::nullopt;
}

// The picture lists of the installation as lookup keys -> what names them: every ".an" file of
// the pack, and every list a note image or effect list file (".dgn", ".dge") names, which the
// board reads through the pack of the list file's folder. The cursor lists are left out: the
// cursor manager reads each as one BMP picture.
std::map<std::string, std::string> PictureListsOfThePack(const CArcIndex& index) {
    std::map<std::string, std::string> lists;
    for (const ArcEntry& entry : index.GetEntries()) {
        const std::string name(index.GetEntryName(entry));
        if (EndsWith(name, ".AN") && !name.starts_with("CURSOR\\")) {
            lists.emplace(name, "the pack");
        }
        if (!EndsWith(name, ".DGN") && !EndsWith(name, ".DGE")) {
            continue;
        }
        const std::optional<std::string> text = ReadPackText(name);
        if (!text) {
            ADD_FAILURE() << name << " cannot be read";
            continue;
        }
        const std::string pack = name.substr(0, name.find('\\') + 1);
        for (const std::string& line : TextLines(*text)) {
            std::string key;
            EXPECT_TRUE(CArcFile::MakeLookupKey(pack + line, key)) << line;
            lists.emplace(key, name);
        }
    }
    return lists;
}

TEST_F(SamplePictures, EveryPictureAListNamesIsFoundFromTheListsFolder) {
    CArcIndex         index;
    std::string       error;
    const std::string indexBytes = ReadWholeFile(TestGameDir() / "Datas.sai");
    ASSERT_TRUE(
        index.Parse(reinterpret_cast<const uint8_t*>(indexBytes.data()), indexBytes.size(), error))
        << error;

    // Keys are whole pack paths below "Datas\", so the pack of "Datas\" reads them all.
    SetCurrentPack("Datas.bin");
    const std::map<std::string, std::string> lists = PictureListsOfThePack(index);
    EXPECT_GT(lists.size(), 30u);
    for (const auto& [list, namedBy] : lists) {
        SCOPED_TRACE(list + ", named by " + namedBy);
        const std::optional<std::string> text = ReadPackText(list);
        if (!text) {
            ADD_FAILURE() << "the list is not in the pack";
            continue;
        }
        const std::vector<std::string> names = TextLines(*text);
        std::vector<uint32_t>          handles;
        m_textures->LoadList(list, &handles);
        ASSERT_EQ(handles.size(), names.size());
        EXPECT_FALSE(names.empty()) << "an empty list";
        std::set<std::string> missing;
        for (size_t i = 0; i < names.size(); ++i) {
            if (!m_textures->IsValid(handles[i])) {
                missing.insert(names[i]);
            }
        }
        for (const std::string& name : missing) {
            ADD_FAILURE() << "names " << name << ", not found as " << ExtractFolderPath(list)
                          << name;
        }
    }
}

// The cursor manager reads its cursor list names and the hammer's picture each as one BMP picture
// whose white is clear: each of them reads, shows its shape and leaves the far corner clear.
TEST_F(SamplePictures, TheCursorPicturesReadAsTheCursorManagerReadsThem) {
    for (const char* path : {"Cursor\\cs.an", "Cursor\\humer.an", "Cursor\\humer.bmp"}) {
        SCOPED_TRACE(path);
        const std::optional<std::vector<uint8_t>> bytes = CCursorMgr::ReadPackFile(path);
        ASSERT_TRUE(bytes.has_value()) << "not in the pack";
        const SdlSurfacePtr picture = CursorSurfaceFromBmp(*bytes);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(SDL_LockSurface(picture.get()), 0);
        size_t drawn = 0;
        for (int y = 0; y < picture->h; ++y) {
            const auto* const row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture->pixels) +
                                                  static_cast<size_t>(y) * picture->pitch);
            for (int x = 0; x < picture->w; ++x) {
                drawn += row[x] >> 24 != 0 ? 1 : 0;
            }
        }
        const uint32_t corner = static_cast<const uint32_t*>(picture->pixels)[picture->w - 1];
        SDL_UnlockSurface(picture.get());
        EXPECT_GT(drawn, 60u) << "a shape, not a dot";
        EXPECT_LT(drawn, static_cast<size_t>(picture->w * picture->h / 2)) << "not a block";
        EXPECT_EQ(corner >> 24, 0u) << "the top right corner is clear";
    }
}

}  // namespace
