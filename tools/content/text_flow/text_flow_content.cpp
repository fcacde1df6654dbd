// "textflow_01.X" to "textflow_18.X" (no 15) and "bg2.png": the text-flow scene's words, solid
// golden letters of DejaVu Sans Bold, and its background (see text_flow_words.h).
#include "content.h"
#include "kit/font.h"
#include "text_flow/text_flow_words.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    const kit::Font font(textflow::kFontFile);
    for (const textflow::WordMesh& word : textflow::wordMeshes()) {
        const MeshBuilder mesh = textflow::buildWord(font, word.text, word.place);
        out.push_back({word.file, mesh.writeBinaryX(std::string("Word_") + word.text), false});
    }
    out.push_back({"bg2.png", kit::encodePng(textflow::background(), false), false});
}

const ContentGenerator generator("text-flow", 60, generate);

}  // namespace
