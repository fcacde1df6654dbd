// platform/cli: the pieces the show's and the capture tool's command lines share. A word
// "--name=value" is "--name" with an inline value; a valued option given without one takes
// the next word. Each program keeps its own option names, range checks and messages.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace lv::cli {

// One command-line word, with the value it carried after '=' when it starts with "--".
struct Word {
    std::string name;
    std::string value;
    bool inlineValue = false;
};
Word splitWord(const char* text);

// For an option that takes no value: false with "NAME takes no value" when it came with one.
bool refuseValue(const Word& word, std::string* error);
// For an option that needs a value: the inline one, else argv[*i + 1] (moving *i on to it);
// false with "NAME needs a value" when there is neither.
bool takeValue(Word* word, int argc, const char* const* argv, int* i, std::string* error);

// A whole number that fills all of `text` (no sign for unsigned types, no spaces).
template <typename T>
bool parseWhole(const std::string& text, T* value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, *value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// "WIDTHxHEIGHT": two whole numbers around the first 'x'; no range check.
bool parseWxH(const std::string& text, int32_t* width, int32_t* height);

}  // namespace lv::cli
