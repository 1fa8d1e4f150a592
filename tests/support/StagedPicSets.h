#pragma once

// A sample picture set as the build made it for the sample pack: the files that
// BuildPicSetFiles gives for a set of content/picsets, read back from the build's staged pack
// tree. Painting and compressing the set's pictures again takes seconds under the sanitizers;
// the build ran the same tool on the same source.

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "PicSetCompiler.h"
#include "TestPaths.h"
#include "TestSupport.h"

// `folder` is the set's folder below content/picsets, such as "Datas/UI/logindlg" or
// "Datas/NoteImage"; file name -> bytes, named as BuildPicSetFiles names them. False, with
// what is missing in `error`, when the source does not parse or the build made no such file.
inline bool ReadStagedPicSet(const std::string& folder, std::map<std::string, std::string>* files,
                             std::string* error) {
    const std::filesystem::path sourceFile =
        TestSourcePath("content/picsets") / folder / "set.picset";
    PicSetSource source;
    if (!ParsePicSetSource(ReadWholeFile(sourceFile), &source, error)) {
        *error = sourceFile.string() + ": " + *error;
        return false;
    }
    // As the build's picture part runs the tool: the UI pack's sets name their pictures from
    // the UI pack's folder, the others from their own.
    const std::string ui        = "Datas/UI/";
    const bool        uiSet     = folder.rfind(ui, 0) == 0;
    const std::string setFolder = uiSet ? folder.substr(ui.size()) : "";
    const std::filesystem::path pack =
        TestBuildPath("game-stage/pack") / (uiSet ? std::string("Datas/UI") : folder);
    std::vector<std::string> names = {"pid.dat", "ani.dat", "ann.dat"};
    for (const PicSetSource::Texture& texture : source.textures) {
        if (texture.width != 0 && texture.height != 0) {
            names.push_back(texture.name);
        }
    }
    for (const PicSetSource::List& list : source.lists) {
        names.push_back(list.path);
    }
    files->clear();
    for (const std::string& name : names) {
        const std::filesystem::path place = pack / PicSetFilePlace(name, setFolder);
        std::error_code             ec;
        if (!std::filesystem::is_regular_file(place, ec)) {
            *error = "the build made no " + place.string() + " for " + name;
            return false;
        }
        (*files)[name] = ReadWholeFile(place);
    }
    return true;
}
