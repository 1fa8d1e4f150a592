// Loading a screen's pictures: the lobby's picture set from the sample pack into textures on the
// recording device, as entering the screen does, and unloading them again. Cold decodes every
// picture, as the first entry does; Again finds them decoded, as entering the screen again
// does. Every run checks each picture the lobby's layout names, byte for byte over its whole
// surface, against a load made beforehand with nothing kept.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "SampleInstallation.h"
#include "TestPaths.h"
#include "platform/ImageDecode.h"
#include "system/UIPicMgr.h"

namespace {

// The picture lists the lobby's layout names, as the screen asks for them.
std::vector<std::string> LobbyPictureNames() {
    pugi::xml_document document;
    if (!document.load_file(TestSourcePath("content/pack/Datas/UI/Lobby/MrvLobby.xml").c_str())) {
        return {};
    }
    std::vector<std::string> names;
    for (const pugi::xpath_node& found : document.select_nodes("//@*")) {
        const std::string value = found.attribute().value();
        if (value.size() > 3 && value.ends_with(".an")) {
            names.push_back("Lobby\\" + value);
        }
    }
    return names;
}

// Every surface behind the named pictures' frames, hashed whole (picture and padding); empty
// when a picture is missing or its texture cannot be read.
std::vector<uint64_t> SurfaceHashes(CSampleInstallation& sample, const CUIPicMgr& pictures,
                                    const std::vector<std::string>& names,
                                    size_t*                         pictureBytes = nullptr,
                                    size_t*                         surfaceBytes = nullptr) {
    std::vector<uint64_t> hashes;
    for (const std::string& name : names) {
        std::vector<TexFrame> frames;
        pictures.GetAnim(name, &frames);
        if (frames.empty()) {
            return {};
        }
        for (const TexFrame& frame : frames) {
            const TextureId  id     = sample.m_textures->GetD3DTexture(frame.texture);
            const LockedRect locked = sample.m_recording->LockTexture(id, 0, DevLock::ReadOnly);
            if (!locked.bits) {
                return {};
            }
            const size_t bytes =
                size_t{locked.pitch} * sample.m_textures->GetSurfaceHeight(frame.texture);
            if (pictureBytes && surfaceBytes) {
                *pictureBytes += size_t{sample.m_textures->GetImageWidth(frame.texture)} *
                                 sample.m_textures->GetImageHeight(frame.texture) * 4;
                *surfaceBytes += bytes;
            }
            hashes.push_back(std::hash<std::string_view>{}(
                std::string_view(static_cast<const char*>(locked.bits), bytes)));
            sample.m_recording->UnlockTexture(id, 0);
        }
    }
    return hashes;
}

enum class Kept { Nothing, Everything };

void LoadLobbyPictures(benchmark::State& state, Kept kept) {
    CSampleInstallation sample;
    if (!sample.Ok()) {
        state.SkipWithError("no sample installation");
        return;
    }
    const std::vector<std::string> names = LobbyPictureNames();
    if (names.size() < 10) {
        state.SkipWithError("the lobby's layout names too few pictures");
        return;
    }
    CUIPicMgr pictures;
    CPictureCache::Shared().Clear();
    pictures.LoadPics("Lobby\\");
    size_t                      pictureBytes = 0, surfaceBytes = 0;
    const std::vector<uint64_t> expected =
        SurfaceHashes(sample, pictures, names, &pictureBytes, &surfaceBytes);
    const size_t loaded = sample.m_textures->GetLoadedCount();
    pictures.UnloadPics("Lobby\\");
    if (expected.empty()) {
        state.SkipWithError("a picture of the lobby is missing");
        return;
    }
    for (auto _ : state) {
        if (kept == Kept::Nothing) {
            CPictureCache::Shared().Clear();
        }
        pictures.LoadPics("Lobby\\");
        state.PauseTiming();
        const bool same = sample.m_textures->GetLoadedCount() == loaded &&
                          SurfaceHashes(sample, pictures, names) == expected;
        state.ResumeTiming();
        pictures.UnloadPics("Lobby\\");
        if (!same) {
            state.SkipWithError("the lobby's pictures differ from the first load");
            break;
        }
    }
    state.counters["textures"]   = static_cast<double>(loaded);
    state.counters["picture_MB"] = static_cast<double>(pictureBytes) / (1 << 20);
    state.counters["surface_MB"] = static_cast<double>(surfaceBytes) / (1 << 20);
}

void BM_LobbyPicturesCold(benchmark::State& state) {
    LoadLobbyPictures(state, Kept::Nothing);
}
BENCHMARK(BM_LobbyPicturesCold)->Unit(benchmark::kMillisecond);

void BM_LobbyPicturesAgain(benchmark::State& state) {
    LoadLobbyPictures(state, Kept::Everything);
}
BENCHMARK(BM_LobbyPicturesAgain)->Unit(benchmark::kMillisecond);

}  // namespace
