/*
 * Splits command-line words into names and values and parses sizes; splitWord comes first, since
 * refuseValue and takeValue rely on its inlineValue flag.
 */
#include "platform/cli/options.h"

namespace lv::cli {

Word splitWord(const char* text) {
    Word word{text, {}, false};
    if (word.name.rfind("--", 0) == 0) {
        const size_t eq = word.name.find('=');
        if (eq != std::string::npos) {
            word.value = word.name.substr(eq + 1);
            word.name.resize(eq);
            // Set even for "--name=", so an empty inline value still counts as given.
            word.inlineValue = true;
        }
    }
    return word;
}

bool refuseValue(const Word& word, std::string* error) {
    if (word.inlineValue) {
        *error = word.name + " takes no value";
        return false;
    }
    return true;
}

bool takeValue(Word* word, int argc, const char* const* argv, int* i, std::string* error) {
    if (word->inlineValue)
        return true;
    if (*i + 1 >= argc) {
        *error = word->name + " needs a value";
        return false;
    }
    word->value = argv[++*i];
    return true;
}

bool parseWxH(const std::string& text, int32_t* width, int32_t* height) {
    const size_t x = text.find('x');
    // Parsing stops at the first failure, so "640x" returns false with the width already written.
    return x != std::string::npos && parseWhole(text.substr(0, x), width) &&
           parseWhole(text.substr(x + 1), height);
}

}  // namespace lv::cli
