// The pictures of the sample installation folder: every picture a sample layout names is found
// the way a screen finds it, through its picture set in the UI pack and the texture it names.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "TestPaths.h"
#include "platform/RenderDeviceRecording.h"
#include "system/FilePath.h"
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

TEST(SamplePictures, EveryPictureALayoutNamesIsInTheInstallation) {
    const CScopedCwd cwd(TestGameDir());
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    CRenderSysD3D render;
    render.InitializeWithDevice(std::make_unique<CRecordingDevice>());
    CTextureMgr textures(&render);
    CUIPicMgr   pictures;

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
            EXPECT_TRUE(textures.IsValid(frame.texture)) << "its texture is not in the pack";
        }
    }
    CArcFile::EndArc();
    ResetCurrentPack();
}

}  // namespace
