#pragma once

// Where tests find the checkout's files and the build's sample installation. The two folders are
// compiled into one small generated file only: no other test object names an absolute path, so a
// compiler cache shares them between clones of the tree.

#include <filesystem>
#include <string_view>

std::filesystem::path TestSourcePath(std::string_view relative);  // a path inside the checkout
std::filesystem::path TestBuildPath(std::string_view relative);   // a path inside the build folder
std::filesystem::path TestGameDir();                              // the sample installation
