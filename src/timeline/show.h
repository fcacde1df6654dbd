// The show's script: which scene plays when, the post-processing pass list, the logos.
#pragma once

#include <cstdint>

class LoadingScreen;

// Builds the show; advances `loading` once after each scene (may be nullptr in tools).
void assembleShow(LoadingScreen* loading);
void renderFrame(uint32_t t);
// Frees what assembleShow made besides the singletons (the post-processing chain).
void freePostProcessor();
