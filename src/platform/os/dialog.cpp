// The modal dialog's window: an SDL window with a GL context of its own, drawn with Dear ImGui.
// Keyboard handling lives in DialogModel (dialog_model.cpp); this file turns SDL events into
// model calls and draws the controls where the template puts them.
#include <SDL.h>

#include <cstdio>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "imgui.h"
#include "platform/os/dialog.h"
#include "platform/os/sdl_keys.h"

namespace lv::os {

namespace {

// A modal dialog needs no more than this to feel immediate, and waiting keeps the CPU idle.
constexpr int kEventWaitMs = 50;

// Owns the window and its context for one run of the dialog. openGlWindow fills the fields one at
// a time, so the destructor has to cope with any prefix of them being set. It must run while SDL
// video is still up.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    const char* glslVersion = nullptr;

    ~GlWindow() {
        // The context goes before the window it was created for.
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        // The show's own device sets the attributes it wants; leave none of ours behind.
        SDL_GL_ResetAttributes();
    }
};

// Creates the window hidden and makes its context current, which the OpenGL backend needs when
// dialogBox initialises it. On false, whatever was already created stays in gl and is released by
// its destructor.
bool openGlWindow(GlWindow& gl, const char* title, int width, int height) {
    // These must be set before SDL_CreateWindow, because SDL picks the window's pixel format from
    // them.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // On the monitor whose modes it lists.
    const int display = currentDisplay();
    gl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                 SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gl.window == nullptr) {
        std::fprintf(stderr, "dialog: %s\n", SDL_GetError());
        return false;
    }
    gl.context = SDL_GL_CreateContext(gl.window);
    // GLSL 1.50 is the shader language of OpenGL 3.2, the version asked for above. The backend
    // puts this line at the head of its shaders, so it has to change together with the context.
    gl.glslVersion = "#version 150";
    if (gl.context == nullptr) {
        // Some drivers offer only a compatibility context; GLSL 1.30 runs there.
        SDL_GL_ResetAttributes();
        // The reset dropped this request along with the version and profile, so it is made again.
        // The window itself is kept for the second attempt.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        gl.context = SDL_GL_CreateContext(gl.window);
        gl.glslVersion = "#version 130";
    }
    if (gl.context == nullptr) {
        std::fprintf(stderr, "dialog: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(gl.window, gl.context);
    SDL_GL_SetSwapInterval(1);
    return true;
}

// The light grey, square look of a system dialog.
void applyDialogStyle() {
    // Fills the whole colour table first; the assignments below then replace single entries, so
    // this call has to stay ahead of them.
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.FrameRounding = 0.0f;
    style.ChildRounding = 0.0f;
    style.ScrollbarRounding = 0.0f;
    style.GrabRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.FrameBorderSize = 1.0f;
    style.ChildBorderSize = 1.0f;
    style.WindowPadding = ImVec2(0.0f, 0.0f);
    // The vertical 1 is part of the row height drawList computes: a 13 pixel font gives rows of
    // 14.
    style.ItemSpacing = ImVec2(4.0f, 1.0f);
    style.ScrollbarSize = 14.0f;
    ImVec4* colors = style.Colors;
    colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
    colors[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1.0f);
    colors[ImGuiCol_ButtonHovered] = ImVec4(0.90f, 0.94f, 0.99f, 1.0f);
    colors[ImGuiCol_ButtonActive] = ImVec4(0.80f, 0.89f, 0.97f, 1.0f);
    colors[ImGuiCol_Border] = ImVec4(0.48f, 0.48f, 0.48f, 1.0f);
    colors[ImGuiCol_FrameBg] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    // Fill of the selected list row. drawList reads it back to hold the same blue while the row is
    // hovered or pressed.
    colors[ImGuiCol_Header] = ImVec4(0.00f, 0.47f, 0.84f, 1.0f);
    colors[ImGuiCol_HeaderHovered] = ImVec4(0.80f, 0.91f, 0.99f, 1.0f);
    colors[ImGuiCol_HeaderActive] = ImVec4(0.00f, 0.40f, 0.75f, 1.0f);
    colors[ImGuiCol_CheckMark] = ImVec4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Needs a current font, so it has to run between NewFrame and EndFrame. Dividing by 26 gives twice
// the average letter width; adding 1 and halving rounds that average to the nearest pixel once the
// cast truncates. For letters 7 pixels wide: 364 / 26 = 14, (14 + 1) / 2 = 7.5, so x is 7.
BaseUnits fontBaseUnits() {
    // The system's rule: the average width of the 52 Latin letters and the font's line height.
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const float width = ImGui::CalcTextSize(letters).x;
    BaseUnits base;
    base.x = static_cast<int32_t>((width / 26.0f + 1.0f) / 2.0f);
    base.y = static_cast<int32_t>(ImGui::GetFontSize());
    return base;
}

// Takes screen coordinates, with max exclusive: from x = 10 to 15 the dots fall on 10, 12 and 14.
// It draws into the current ImGui window's list, so it is clipped to that window and lies over
// what was drawn there before; call it after the control.
void drawFocus(const ImVec2& min, const ImVec2& max) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = IM_COL32(0, 0, 0, 255);
    // A dotted rectangle, like the focus cue of a system dialog.
    for (float x = min.x; x < max.x; x += 2.0f) {
        draw->AddRectFilled(ImVec2(x, min.y), ImVec2(x + 1.0f, min.y + 1.0f), colour);
        draw->AddRectFilled(ImVec2(x, max.y - 1.0f), ImVec2(x + 1.0f, max.y), colour);
    }
    for (float y = min.y; y < max.y; y += 2.0f) {
        draw->AddRectFilled(ImVec2(min.x, y), ImVec2(min.x + 1.0f, y + 1.0f), colour);
        draw->AddRectFilled(ImVec2(max.x - 1.0f, y), ImVec2(max.x, y + 1.0f), colour);
    }
}

// Draws the rows from the model's state and reports clicks back to it; the selection itself is not
// changed here. Along the way it tells the model how many rows fit and uses up the control's
// scroll request.
void drawList(DialogModel& model, DialogModel::Control& control, const Rect& r, bool focused) {
    const DialogControl& def = *control.def;
    const ImVec2 size(static_cast<float>(r.width()), static_cast<float>(r.height()));
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    // The cast drops a partly visible row: 100 pixels with rows of 14 count as 7.
    model.setVisibleRows(static_cast<int32_t>(size.y / rowHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 2.0f));
    if (ImGui::BeginListBox("##list", size)) {
        const float top = ImGui::GetWindowPos().y;
        const float bottom = top + ImGui::GetWindowHeight();
        for (size_t i = 0; i < control.items.size(); ++i) {
            const int32_t index = static_cast<int32_t>(i);
            // Kept in a local so that the colour pushes and pops for this row agree even if a
            // click changes the selection between them.
            const bool selected = index == control.selection;
            if (selected) {
                // White on the selection's blue whatever the mouse does: the light theme's
                // hover colour under white text would make the chosen mode unreadable.
                const ImVec4 blue = ImGui::GetStyleColorVec4(ImGuiCol_Header);
                ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
                ImGui::PushStyleColor(ImGuiCol_HeaderHovered, blue);
                ImGui::PushStyleColor(ImGuiCol_HeaderActive, blue);
            }
            // The row number becomes part of the ImGui id, so two items with the same text stay
            // separate.
            ImGui::PushID(index);
            if (ImGui::Selectable(control.items[i].c_str(), selected,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                // With AllowDoubleClick the row also reports the second press, and the last
                // argument tells the model which kind it was.
                model.clickListItem(def.id, index, ImGui::IsMouseDoubleClicked(0));
            }
            ImGui::PopID();
            if (selected) {
                ImGui::PopStyleColor(3);
                if (focused) {
                    drawFocus(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                }
                // The request waits until the selected row is drawn, since only then is its
                // rectangle known. It is cleared even if the row was already in view, so the
                // user's own scrolling is not pulled back on later frames.
                if (control.scrollToSelection) {
                    // Scroll only as far as it takes to show the whole row.
                    if (ImGui::GetItemRectMin().y < top) {
                        // 0 lines the row up with the top edge of the list, 1 with the bottom
                        // edge.
                        ImGui::SetScrollHereY(0.0f);
                    } else if (ImGui::GetItemRectMax().y > bottom) {
                        ImGui::SetScrollHereY(1.0f);
                    }
                    control.scrollToSelection = false;
                }
            }
        }
        // EndListBox is called only when BeginListBox returned true, while the style pop below is
        // needed either way.
        ImGui::EndListBox();
    }
    ImGui::PopStyleVar();
}

// Lays one undecorated ImGui window over the whole client area and draws the visible controls at
// their template positions. Mouse clicks go to the model, and the next frame shows the state that
// results.
void drawDialog(DialogModel& model, BaseUnits base, int width, int height) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    std::vector<DialogModel::Control>& controls = model.controls();
    // A click may end the dialog, in which case the remaining controls are left out, but End is
    // still reached and the frame stays balanced.
    for (size_t i = 0; i < controls.size() && !model.ended(); ++i) {
        DialogModel::Control& control = controls[i];
        const DialogControl& def = *control.def;
        if ((def.style & StyleVisible) == 0) {
            continue;
        }
        // The model's index counts hidden controls as well, so i must be the position in the full
        // list.
        const bool focused = static_cast<int32_t>(i) == model.focusedIndex();
        const Rect r = dialogUnitsToPixels(def.x, def.y, def.width, def.height, base);
        const ImVec2 min(static_cast<float>(r.left), static_cast<float>(r.top));
        const ImVec2 size(static_cast<float>(r.width()), static_cast<float>(r.height()));
        // Keeps equal labels apart, such as the "##list" that every list box uses.
        ImGui::PushID(def.id);
        ImGui::SetCursorPos(min);
        if (def.kind == ControlKind::ListBox) {
            drawList(model, control, r, focused);
        } else if (def.kind == ControlKind::Static) {
            ImGui::TextUnformatted(def.text.c_str());
        } else if ((def.style & ButtonTypeMask) == ButtonAutoCheckBox) {
            const float box = ImGui::GetFrameHeight();
            // Centres the box in the control's height: 25 high with a box of 19 starts 3 pixels
            // lower.
            ImGui::SetCursorPos(ImVec2(min.x, min.y + (size.y - box) / 2.0f));
            // A throwaway copy for ImGui to flip. The model holds the real state, and the next
            // frame reads it again.
            bool checked = control.check == Checked;
            if (ImGui::Checkbox(def.text.c_str(), &checked)) {
                model.click(def.id);
            }
            if (focused) {
                // The focus cue surrounds the label only, so it starts past the box.
                const ImVec2 textMin(ImGui::GetItemRectMin().x + box + 2.0f,
                                     ImGui::GetItemRectMin().y);
                drawFocus(textMin, ImGui::GetItemRectMax());
            }
        } else {
            const bool isDefault = (def.style & ButtonTypeMask) == ButtonDefPush;
            if (ImGui::Button(def.text.c_str(), size)) {
                model.click(def.id);
            }
            ImDrawList* draw = ImGui::GetWindowDrawList();
            if (isDefault) {
                // The default push button carries a heavier frame.
                draw->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                              IM_COL32(0, 84, 153, 255), 0.0f, 0, 2.0f);
            }
            if (focused) {
                // min is relative to the window, yet serves as a screen position because the
                // window sits at 0, 0.
                drawFocus(ImVec2(min.x + 3.0f, min.y + 3.0f),
                          ImVec2(min.x + size.x - 3.0f, min.y + size.y - 3.0f));
            }
        }
        ImGui::PopID();
    }
    ImGui::End();
}

// Key presses go to the model only if they belong to this window, and they never reach ImGui.
// Events that leave the switch by break, such as mouse input, go on to the ImGui backend.
void handleEvent(DialogModel& model, const SDL_Event& event, Uint32 windowId) {
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.windowID == windowId) {
                const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                model.keyDown(virtualKeyFromSdl(event.key.keysym.sym), shift);
            }
            return;
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
            // The keyboard belongs to the model; ImGui sees only the mouse.
            return;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == windowId && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                model.close();
                return;
            }
            break;
        // Dropped here: a request to close this window arrives as the window event above.
        case SDL_QUIT:
            return;
        default:
            break;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
}

}  // namespace

// Runs the dialog to its end and returns the model's result, or -1 if video, the window or a
// drawing backend could not be set up. The model is created only after all of these succeed.
intptr_t dialogBox(const DialogTemplate& dialogTemplate, DialogProcedure procedure) {
    if (!initVideo()) {
        return -1;
    }
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the dialog is remembered between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.Fonts->AddFontDefault();
    // The measuring frame below runs before any renderer backend exists, and NewFrame requires a
    // built font atlas.
    io.Fonts->Build();
    applyDialogStyle();

    // The font decides the pixel size of a dialog unit, so measure it before sizing the window.
    ImGui::SetCurrentContext(context);
    // A placeholder, as there is no window yet; the SDL backend sets the real size before each
    // drawn frame.
    io.DisplaySize = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();
    const BaseUnits base = fontBaseUnits();
    ImGui::EndFrame();
    const Rect client =
        dialogUnitsToPixels(0, 0, dialogTemplate.width, dialogTemplate.height, base);

    intptr_t result = -1;
    {
        // The inner block ends the window's life before the ImGui context is destroyed, and the
        // backends shut down inside it while the GL context still exists.
        GlWindow gl;
        if (openGlWindow(gl, dialogTemplate.title.c_str(), client.width(), client.height()) &&
            ImGui_ImplSDL2_InitForOpenGL(gl.window, gl.context)) {
            if (ImGui_ImplOpenGL3_Init(gl.glslVersion)) {
                DialogModel model(dialogTemplate, procedure);
                // Runs while the window is still hidden.
                model.init();
                SDL_ShowWindow(gl.window);
                SDL_RaiseWindow(gl.window);
                SDL_SetWindowInputFocus(gl.window);
                const Uint32 windowId = SDL_GetWindowID(gl.window);
                bool focusAsked = false;
                while (!model.ended()) {
                    SDL_Event event;
                    // Waits for one event, then drains the queue without waiting. A timeout also
                    // falls through to drawing, so an idle dialog repaints about 20 times a
                    // second.
                    if (SDL_WaitEventTimeout(&event, kEventWaitMs) != 0) {
                        do {
                            handleEvent(model, event, windowId);
                        } while (!model.ended() && SDL_PollEvent(&event) != 0);
                    }
                    if (model.ended()) {
                        break;
                    }
                    // Both backends prepare their part first, since ImGui::NewFrame uses the
                    // display size and mouse state they supply.
                    ImGui_ImplOpenGL3_NewFrame();
                    ImGui_ImplSDL2_NewFrame();
                    ImGui::NewFrame();
                    drawDialog(model, base, client.width(), client.height());
                    ImGui::Render();
                    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
                    SDL_GL_SwapWindow(gl.window);
                    if (!focusAsked) {
                        // A modal dialog takes the keyboard once it is on the screen, also where
                        // no window manager hands it over.
                        SDL_SetWindowInputFocus(gl.window);
                        focusAsked = true;
                    }
                }
                // Read here because the model goes out of scope with this block.
                result = model.result();
                ImGui_ImplOpenGL3_Shutdown();
            }
            ImGui_ImplSDL2_Shutdown();
        }
    }
    ImGui::DestroyContext(context);
    // Keys pressed while the dialog was up are not meant for the window that comes next.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return result;
}

}  // namespace lv::os
