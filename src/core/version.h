// The version every program of the show prints for --version.
#pragma once

constexpr const char* kShowVersion = "1.0.0";
