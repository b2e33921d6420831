#pragma once
// A small menu-like movie: a root timeline of three labelled frames, a panel with a button that
// appears from the second frame, a dialog whose buttons exist only on its second frame, a title
// text field, a transparent sheet, and the functions the tests call.

#include "MovieTestSupport.h"

namespace MovieTest
{
inline const char* const kSampleScript = R"lua(
movie.symbol("Button", {
    frames = 3, playing = false, button = true,
    labels = { NotSet = 1, Set = 2, Unavailable = 3 },
    shapes = { "buttonFace" },
    children = { { name = "txt", text = "Button_Ok" } },
})
movie.symbol("Panel", {
    playing = false,
    shapes = { "panel" },
    children = {
        { name = "btnOk", symbol = "Button", x = 20, y = 20 },
        { name = "btnBack", symbol = "Button", x = 20, y = 80 },
    },
})
movie.symbol("Dialog", {
    frames = 2, playing = false,
    labels = { withoutButtons = 1, withButtons = 2 },
    children = {
        { name = "txt", text = "" },
        { name = "btnLeft", symbol = "Button", from = 2, x = 600, y = 600 },
    },
})
movie.symbol("Sheet", { shapes = { "glass" } })
movie.symbol("Spinner", {
    frames = 4,
    scripts = { [4] = function(self) turns = (turns or 0) + 1 end },
})

movie.root({
    labels = { Intro = 1, Main = 2, Credits = 3 },
    playing = false,
    children = {
        { name = "txtTitle", text = "Label_Title" },
        { name = "frmPanel", symbol = "Panel", from = 2, to = 3, x = 100, y = 50 },
        { name = "dialog", symbol = "Dialog" },
        { name = "sheet", symbol = "Sheet", x = 900, y = 0 },
        { name = "spinner", symbol = "Spinner", from = 3 },
    },
    scripts = {
        [2] = function(self) mainEntered = (mainEntered or 0) + 1 end,
    },
})

function IsReady() return ready == true end
function SetViewPort(x, y, w, h) lastViewport = { x, y, w, h } return w * h end
function SumArray(name)
    local sum = 0
    for _, value in ipairs(_root[name]) do sum = sum + value end
    return sum
end
function Describe(...)
    local parts = {}
    for index = 1, select("#", ...) do parts[index] = tostring(select(index, ...)) end
    return table.concat(parts, ",")
end
function ShowTitle(text) txtTitle.text = text end
function CountTo(n) local total = 0 for i = 1, n do total = total + i end return total end
)lua";

inline MovieData SampleMovie()
{
    return Movie(kSampleScript, 3,
                 {Rectangle("buttonFace", 0, 0, 100, 40, 255), Rectangle("panel", 0, 0, 300, 200, 160),
                  Rectangle("glass", 0, 0, 300, 300, 0)});
}
} // namespace MovieTest
