// `lumenvale-content scene-table`: the show's scene table as the Markdown table that
// docs/content.md carries (a test keeps the two the same).
#include <cstdio>
#include <string>

#include "content.h"
#include "stage/scene_table.h"

namespace {

std::string position(SongPosition p) {
    std::string text = "(";
    text.append(std::to_string(p.order)).append(", ");
    // LastRow is a marker, not a row number to show: with order 4 it gives "(4, last)".
    text.append(p.row == LastRow ? std::string("last") : std::to_string(p.row)).append(")");
    return text;
}

int printSceneTable(int, char**) {
    std::printf("| # | class | label | windows | built | pack entries |\n");
    std::printf("|---|---|---|---|---|---|\n");
    int n = 0;
    for (const SceneRow& row : sceneTable()) {
        std::string windows, entries;
        for (const SceneSpan& w : row.windows)
            windows += (windows.empty() ? "" : ", ") + position(w.from) + " to " + position(w.to);
        // The first entry brings only its opening quote, later ones a comma too, so a.x and b.x
        // become "a.x", "b.x"; a row without entries leaves the cell empty.
        for (const std::string& e : row.entries)
            entries += (entries.empty() ? "\"" : ", \"") + e + "\"";
        // The number is the row's place in sceneTable(), counted from 1, so inserting a row
        // renumbers those after it and changes the documented table.
        std::printf("| %d | `%s` | \"%s\" | %s | %s | %s |\n", ++n, row.className, row.label,
                    windows.c_str(), row.built() ? "yes" : "not yet", entries.c_str());
    }
    return 0;
}

const ContentCommand c("scene-table",
                       "scene-table      print the scene table as docs/content.md carries it",
                       printSceneTable);

}  // namespace
