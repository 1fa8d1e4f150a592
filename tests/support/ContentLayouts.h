#pragma once

// The sample data's layouts as the build makes them: the UTF-8 sources under content/pack,
// converted to GBK, as loose files of the UI pack under a test's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "platform/Gbk.h"

// `relative` is the layout's path under Datas/UI, such as "Login/MrvLogin.xml".
inline void InstallContentLayout(const std::filesystem::path& contentDir,
                                 const std::string& relative, const std::filesystem::path& root) {
    const std::string                utf8 = ReadWholeFile(contentDir / "pack/Datas/UI" / relative);
    const std::optional<std::string> gbk  = Utf8ToGbk(utf8);
    ASSERT_TRUE(gbk.has_value()) << relative;
    const std::filesystem::path target = root / "Datas/UI" / relative;
    std::filesystem::create_directories(target.parent_path());
    WriteWholeFile(target, *gbk);
}
