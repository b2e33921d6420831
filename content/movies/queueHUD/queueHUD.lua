-- The quick-match overlay: a drawer at the top of the screen. Closed, only its strip shows: the
-- queue's state and the four seats. Open, it is pulled down to show the map, the message, the
-- seconds left to say Ready, and the Ready and Leave buttons. It lies above the menus and above a
-- running match, so it keeps to a corner and leaves the middle free.

local WHITE, SOFT, ORANGE, MUTED = 0xF2F5F7, 0xC9D4DC, 0xE69F00, 0x9AA6B0
local WIDTH, BODY, STRIP = 340, 196, 60
local OPEN_FRAMES = 8

local function text(name, x, y, width, size, colour, align, font, value)
    return { name = name, text = value or "", x = x, y = y, width = width, size = size, colour = colour or WHITE,
             align = align or "left", font = font or "$NormalFont" }
end

local made = {}
local function sliced(asset, width, height, slice)
    local name = asset .. "_" .. width .. "x" .. height
    if not made[name] then
        made[name] = true
        movie.symbol(name, { shapes = { { asset = asset, width = width, height = height, slice = slice or 16 } } })
    end
    return name
end
local function artSymbol(asset)
    local name = "Art_" .. asset
    if not made[name] then
        made[name] = true
        movie.symbol(name, { shapes = { asset } })
    end
    return name
end

-- Buttons as in the menus: NotSet, Set, Unavailable.
local function button(name, x, y, width, height, size, caption)
    local symbol = "Button_" .. name
    movie.symbol(symbol, {
        frames = 3, playing = false, button = true, labels = { NotSet = 1, Set = 2, Unavailable = 3 },
        children = {
            { name = "face", symbol = sliced("button", width, height, 12), to = 1 },
            { name = "faceSet", symbol = sliced("buttonSet", width, height, 12), from = 2, to = 2 },
            { name = "faceOff", symbol = sliced("buttonUnavailable", width, height, 12), from = 3 },
            text("txt", 0, (height - size * 1.25) / 2, width, size, WHITE, "center", "$TitleFont", caption),
            { name = "veil", symbol = sliced("veil", width, height, 12), from = 3 },
        },
    })
    return { name = name, symbol = symbol, x = x, y = y }
end

-- A seat: filled (a player), empty (waiting for one), ready (a tick) or inactive (not in this match).
movie.symbol("Seat", { frames = 4, playing = false, labels = { Filled = 1, Empty = 2, Ready = 3, Inactive = 4 },
    children = {
        { name = "filled", symbol = artSymbol("person"), to = 1 },
        { name = "empty", symbol = artSymbol("seatEmpty"), from = 2, to = 2 },
        { name = "ready", symbol = artSymbol("tick"), x = -1, y = -1, scale = 0.55, from = 3, to = 3 },
        { name = "inactive", symbol = artSymbol("seatInactive"), from = 4 },
    } })

-- The queue's state: searching (with the dots running), in a room waiting for players, or in a full room.
local dotScripts = {}
for frame = 1, 24 do
    dotScripts[frame] = function(clip)
        local lit = math.floor((frame - 1) / 6) % 4
        for dot = 0, 2 do
            clip["d" .. dot]._alpha = (dot == lit) and 100 or 30
        end
    end
end
movie.symbol("Dots", { frames = 24, playing = true, scripts = dotScripts, children = {
    { name = "d0", symbol = artSymbol("dot"), scale = 0.6 },
    { name = "d1", symbol = artSymbol("dot"), x = 13, scale = 0.6 },
    { name = "d2", symbol = artSymbol("dot"), x = 26, scale = 0.6 },
} })
local statusChildren = {
    { name = "dots", symbol = "Dots", x = 0, y = 8, to = 1 },
    text("txtSearching", 44, 0, 100, 18, WHITE, "left", "$TitleFont", "Menu_QueueSearching"),
    text("txtWaiting", 0, 2, 140, 14, WHITE, "left", "$TitleFont", "Menu_QueueWaiting"),
    text("txtInRoom", 0, 0, 140, 18, WHITE, "left", "$TitleFont", "Menu_QueueInRoom"),
}
statusChildren[2].to = 1
statusChildren[3].from, statusChildren[3].to = 2, 2
statusChildren[4].from = 3
for seat = 1, 4 do
    statusChildren[#statusChildren + 1] = { name = "player" .. seat, symbol = "Seat", x = 148 + (seat - 1) * 28, y = -3 }
end
movie.symbol("PlayerStatus", { frames = 3, playing = false, labels = { Searching = 1, InGameRoom = 2, RoomFull = 3 },
                               children = statusChildren })

-- The chosen map: one frame per level, labelled with its name in upper case.
local levelLabels, levelChildren = {}, {}
for _, level in ipairs(movie.levels("../../lists/levels_info.jsonc")) do
    local frame = level.index + 1
    levelLabels[string.upper(level.name)] = frame
    levelChildren[#levelChildren + 1] = { name = "m", symbol = artSymbol("minimap_" .. level.name), scale = 1.2,
                                          from = frame, to = frame }
end
movie.symbol("Minimap", { frames = #levelChildren, playing = false, labels = levelLabels, children = levelChildren })

movie.symbol("IndicatorPanel", { children = {
    { name = "bg", symbol = sliced("panelSolid", WIDTH, BODY + STRIP + 8, 16), y = -8 },
    { name = "minimap", symbol = "Minimap", x = 16, y = 16 },
    text("txtMessage", 156, 16, WIDTH - 172, 17, WHITE, "left", "$NormalFont"),
    text("lblTime", 156, 82, WIDTH - 172, 15, MUTED, "left", "$NormalFont", "Menu_QueueTimeLeft"),
    text("txtTime", 156, 102, WIDTH - 172, 30, ORANGE, "left", "$TitleFont"),
    button("btnReady", 16, 138, 150, 44, 19, "Button_Ready"),
    button("btnLeave", 174, 138, 150, 44, 19, "Menu_LeaveQueue"),
    { name = "rule", symbol = sliced("panel", WIDTH - 24, 2, 0), x = 12, y = BODY },
    { name = "playerStatus", symbol = "PlayerStatus", x = 16, y = BODY + 20 },
    button("btnClose", WIDTH - 52, BODY + 10, 40, 40, 20, "$×"),
} })

-- Closed, the body lies above the visible frame and only the strip shows; opening pulls it down.
local function eased(t) return 1 - (1 - t) * (1 - t) end
local indicatorScripts = {
    [1] = function(clip) clip.indicatorPanel._y = -BODY end,
    [OPEN_FRAMES + 2] = function(clip)
        clip.indicatorPanel._y = 0
        clip.stop()
    end,
    [2 * OPEN_FRAMES + 2] = function(clip)
        clip.indicatorPanel._y = -BODY
        clip.stop()
    end,
}
for step = 1, OPEN_FRAMES do
    indicatorScripts[1 + step] = function(clip) clip.indicatorPanel._y = -BODY * (1 - eased(step / OPEN_FRAMES)) end
    indicatorScripts[OPEN_FRAMES + 2 + step] = function(clip)
        clip.indicatorPanel._y = -BODY * eased(step / OPEN_FRAMES)
    end
end
indicatorScripts[2 * OPEN_FRAMES + 2] = function(clip)
    clip.indicatorPanel._y = -BODY
    clip.stop()
end
movie.symbol("Indicator", {
    frames = 2 * OPEN_FRAMES + 2, playing = false,
    labels = { Closed = 1, Opening = 2, Open = OPEN_FRAMES + 2, Closing = OPEN_FRAMES + 3 },
    scripts = indicatorScripts,
    children = { { name = "indicatorPanel", symbol = "IndicatorPanel", y = -BODY } },
})

movie.root({
    width = 1280, height = 720, rate = 30, frames = 1, playing = false,
    children = { { name = "indicator", symbol = "Indicator", x = 1280 - WIDTH - 24, y = 0 } },
})

-- The visible frame, from the viewport the game sends (the stage is shown whole and centred).
local view = { left = 0, top = 0, right = 1280, bottom = 720 }

local function layout()
    indicator._x = view.right - WIDTH - 24
    indicator._y = view.top
end

function SetViewPort(x, y, width, height)
    width, height = tonumber(width) or 0, tonumber(height) or 0
    if width > 0 and height > 0 then
        local scale = math.min(width / 1280, height / 720)
        local shownWidth, shownHeight = width / scale, height / scale
        view = { left = (1280 - shownWidth) / 2, top = (720 - shownHeight) / 2, right = (1280 + shownWidth) / 2,
                 bottom = (720 + shownHeight) / 2 }
    end
    layout()
end

function UpdatePanelPositions()
    layout()
end

function InitIndicator()
    layout()
end
