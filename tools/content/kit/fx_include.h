// Shared shader code for effect sources: a line of the form
//     #include "NAME.fxh"
// (alone on its line, leading spaces allowed) is replaced by the file NAME.fxh of the include
// folder (assets/effects/include/), itself expanded the same way. The pack then holds each
// effect as one self-contained source, compiled by the show as before.
//
// Each file is expanded once per effect: a second include of the same file is dropped (so two
// shared files may both include the transforms). A missing file, an include cycle or a
// malformed directive is an error naming the including file, its line and the included name.
#pragma once

#include <filesystem>
#include <string>

namespace kit {

// Throws std::runtime_error ("Scene.fx:12: cannot include \"x.fxh\": ...").
std::string expandIncludes(const std::string& source, const std::string& fileName,
                           const std::filesystem::path& includeDir);

}  // namespace kit
