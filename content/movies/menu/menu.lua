-- The front end: every menu screen is a labelled frame of the root timeline. The game sends the
-- root to a screen's frame, then drives the furniture by name: the screen title, the info bar, the
-- large dialog, the player slots, the map choice and each screen's own buttons and texts.
-- Everything here is layout; the game owns the behaviour.
--
-- Two forms: "169" for wide windows (the stage fills them) and "43" for narrower ones, where the
-- stage is shown whole with room above and below it: there the title and the info bar move out
-- into that room and leave the stage to the screen's own content.

local WHITE, SOFT, ORANGE, SKY, MUTED = 0xF2F5F7, 0xC9D4DC, 0xE69F00, 0x56B4E9, 0x9AA6B0
local STAGE_W, STAGE_H = 1280, 720
-- How far the title and the info bar move out in the "43" form: the room a 4:3 window has above
-- and below a 16:9 stage is 120 units.
local SHIFT_43 = 104

-- Captions are labels of the string tables; L names one and gives its English text, which the
-- English table holds (the label is what the movie shows).
local function L(label, english)
    return label
end

local function text(name, x, y, width, size, colour, align, font, value)
    return { name = name, text = value or "", x = x, y = y, width = width, size = size, colour = colour or WHITE,
             align = align or "left", font = font or "$NormalFont" }
end

-- Panels at the sizes they are drawn, so their borders keep one width.
local made = {}
local function sliced(asset, width, height, slice)
    local name = asset .. "_" .. width .. "x" .. height
    if not made[name] then
        made[name] = true
        movie.symbol(name, { shapes = { { asset = asset, width = width, height = height, slice = slice or 16 } } })
    end
    return name
end
local function P(width, height) return sliced("panel", width, height, 16) end

local function artSymbol(asset)
    local name = "Art_" .. asset
    if not made[name] then
        made[name] = true
        movie.symbol(name, { shapes = { asset } })
    end
    return name
end

-- A dim over everything the window shows, whatever its shape.
movie.symbol("Dim", { shapes = { { asset = "dim", width = 16, height = 16, slice = 0 } } })
local function dim(name)
    return { name = name or "dim", symbol = "Dim", x = -400, y = -300, scale = 140 }
end

---------------------------------------------------------------------------------------------------
-- Buttons. Every button has the frames the game sends: "NotSet", "Set" and "Unavailable" (a menu
-- button's state), "Available" (an info-bar button) and the seven option-highlight frames.

local BUTTON_LABELS = {
    NotSet = 1, NotSetNotHighlighted = 1, Available = 1,
    Set = 2, SetNotHighlighted = 2,
    Unavailable = 3, UnavailableNotHighlighted = 3, UnavailableNotSelectable = 3,
    NotSetHighlighted = 4, SetHighlighted = 5, UnavailableHighlighted = 6,
}

-- A button symbol of a size, caption and text size; extra children go between face and caption.
local function B(width, height, size, caption, extra, textX)
    local key = "Button_" .. width .. "x" .. height .. "_" .. size .. "_" .. (caption or "") .. "_" ..
                (extra and extra.key or "") .. "_" .. (textX or 0)
    if made[key] then
        return key
    end
    made[key] = true
    local face = sliced("button", width, height, 12)
    local set = sliced("buttonSet", width, height, 12)
    local off = sliced("buttonUnavailable", width, height, 12)
    local ring = sliced("ring", width, height, 12)
    local veil = sliced("veil", width, height, 12)
    local children = {
        { name = "face", symbol = face, to = 1 },
        { name = "faceSet", symbol = set, from = 2, to = 2 },
        { name = "faceOff", symbol = off, from = 3, to = 3 },
        { name = "faceHover", symbol = face, from = 4, to = 4 },
        { name = "faceSetHover", symbol = set, from = 5, to = 5 },
        { name = "faceOffHover", symbol = off, from = 6, to = 6 },
        { name = "ring", symbol = ring, from = 4, to = 6 },
    }
    for _, child in ipairs(extra and extra.children or {}) do
        children[#children + 1] = child
    end
    local tx = textX or 0
    children[#children + 1] = text("txt", tx, (height - size * 1.25) / 2, width - tx, size, WHITE, tx > 0 and "left" or "center",
                                   "$TitleFont", caption)
    children[#children + 1] = { name = "veil", symbol = veil, from = 3, to = 3 }
    children[#children + 1] = { name = "veilHover", symbol = veil, from = 6, to = 6 }
    movie.symbol(key, { frames = 6, playing = false, button = true, labels = BUTTON_LABELS, children = children })
    return key
end

local function button(name, x, y, width, height, size, caption, extra, textX)
    return { name = name, symbol = B(width, height, size, caption, extra, textX), x = x, y = y }
end

-- The faction emblems, by the frame names the game sends for a character.
local FACTIONS = {
    { frame = "Kangaroo", emblem = "emblem0", label = "Label_Freemen" },
    { frame = "Empire", emblem = "emblem1", label = "Label_Empire" },
    { frame = "Pirates", emblem = "emblem2", label = "Label_Pirates" },
    { frame = "Kartel", emblem = "emblem3", label = "Label_Cartel" },
}
local EMBLEM = {}
for _, faction in ipairs(FACTIONS) do
    EMBLEM[faction.frame] = artSymbol(faction.emblem)
end

---------------------------------------------------------------------------------------------------
-- The levels and their minimaps, drawn by the movie tool from the maps.

local LEVELS = movie.levels("../../lists/levels_info.jsonc")

-- A clip with one frame per level, labelled with the level's name in upper case, showing its
-- minimap at a scale.
local function minimapSymbol(name, scale)
    local labels, children = {}, {}
    for _, level in ipairs(LEVELS) do
        local frame = level.index + 1
        labels[string.upper(level.name)] = frame
        children[#children + 1] = { name = "m", symbol = artSymbol("minimap_" .. level.name), from = frame, to = frame,
                                    scale = scale }
    end
    movie.symbol(name, { frames = #LEVELS, playing = false, labels = labels, children = children })
    return name
end
minimapSymbol("Minimap", 2.0)
minimapSymbol("MinimapSmall", 0.8)

---------------------------------------------------------------------------------------------------
-- Screen titles: one symbol per screen, each with the frames "ScreenTitle169" and "ScreenTitle43".

local TITLE_SCRIPTS = {
    [1] = function(clip) clip._y = 0 end,
    [2] = function(clip) clip._y = -SHIFT_43 end,
}
local function screenTitle(screen, caption)
    local name = "ScreenTitle_" .. screen
    movie.symbol(name, {
        frames = 2, playing = false, labels = { ScreenTitle169 = 1, ScreenTitle43 = 2 }, scripts = TITLE_SCRIPTS,
        children = {
            text("txt", 0, 22, STAGE_W, 36, WHITE, "center", "$TitleFont", caption),
            { name = "rule", symbol = sliced("rule", 96, 4, 0), x = (STAGE_W - 96) / 2, y = 72 },
        },
    })
    return { name = "screenTitle", symbol = name }
end

---------------------------------------------------------------------------------------------------
-- The info bar: the description of the option under the pointer and up to five buttons, by the
-- names of a pad's buttons.

local BAR_Y = 636
local INFO_BUTTONS = { "Square", "Triangle", "Cross", "Start", "Circle" }
local INFO_CAPTIONS = {
    Circle = L("Menu_Back", "Back"),
    Cross = "Label_Select",
    Square = L("Menu_Accept", "Accept"),
    Triangle = "",
    Start = "Label_Start",
}
local infoChildren = {
    { name = "bg", symbol = P(1232, 68), x = 24, y = BAR_Y },
    text("txtInfoText", 44, BAR_Y + 22, 476, 19, SOFT),
}
for index, pad in ipairs(INFO_BUTTONS) do
    local x = 536 + (index - 1) * 140
    infoChildren[#infoChildren + 1] = button("btn" .. pad, x, BAR_Y + 12, 132, 44, 19, INFO_CAPTIONS[pad])
    -- The key that does the same, where there is one.
    infoChildren[#infoChildren + 1] = text("txt" .. pad, x + 10, BAR_Y + 25, 40, 15, MUTED, "left", "$NormalFont",
                                           pad == "Circle" and L("Menu_KeyEscape", "Esc") or "")
end
-- The shown buttons line up from the right edge, whichever the screen shows.
local PAD_ORDER = { "Circle", "Start", "Cross", "Square", "Triangle" }
-- With no button and no line to show, the bar's strip goes too.
local function alignButtons(bar)
    local x = 1256 - 16 - 132
    local any = false
    for _, pad in ipairs(PAD_ORDER) do
        local shown = bar["btn" .. pad]
        if shown._visible then
            shown._x = x
            bar["txt" .. pad]._x = x + 10
            x = x - 140
            any = true
        end
    end
    local line = bar.txtInfoText.text
    bar.bg._visible = any or (line ~= "" and line ~= "$")
end
local function tick(clip) alignButtons(clip._parent) end
movie.symbol("BarTicker", { frames = 2, playing = true, scripts = { [1] = tick, [2] = tick } })
infoChildren[#infoChildren + 1] = { name = "ticker", symbol = "BarTicker" }
local function barScript(shift, multiLine)
    return function(bar)
        bar._y = shift
        bar.txtInfoText._y = BAR_Y + (multiLine and 10 or 22)
    end
end
movie.symbol("InfoBar", {
    frames = 4, playing = false,
    labels = { SingleLine169 = 1, MultiLine169 = 2, SingleLine43 = 3, MultiLine43 = 4 },
    scripts = { [1] = barScript(0, false), [2] = barScript(0, true), [3] = barScript(SHIFT_43, false),
                [4] = barScript(SHIFT_43, true) },
    children = infoChildren,
})

---------------------------------------------------------------------------------------------------
-- The large dialog: a message with up to two buttons, or with the busy indicator. It takes every
-- click while it is shown (its own button name is ignored by the game).

local busyScripts = {}
for frame = 1, 24 do
    busyScripts[frame] = function(clip)
        local lit = math.floor((frame - 1) / 6) % 4
        for dot = 0, 2 do
            clip["d" .. dot]._alpha = (dot == lit) and 100 or 30
        end
    end
end
movie.symbol("BusyIndicator", { frames = 24, playing = true, scripts = busyScripts, children = {
    { name = "d0", symbol = artSymbol("dot"), x = 0 },
    { name = "d1", symbol = artSymbol("dot"), x = 28 },
    { name = "d2", symbol = artSymbol("dot"), x = 56 },
} })
movie.symbol("LargeDialog", {
    frames = 2, playing = false, button = true, labels = { withButtons = 1, withoutButtons = 2 },
    children = {
        dim(),
        { name = "bg", symbol = sliced("panelSolid", 640, 264, 16), x = 320, y = 216 },
        text("txt", 356, 252, 568, 22, WHITE, "center"),
        button("btnLeft", 396, 392, 220, 52, 21, "Label_Cancel"),
        button("btnRight", 664, 392, 220, 52, 21, "Button_Continue"),
        { name = "busyIndicator", symbol = "BusyIndicator", x = 604, y = 408, visible = false },
    },
})

---------------------------------------------------------------------------------------------------
-- Player slots: four panels, each with its faction, name, title, kind of player, ready mark and
-- the four popups that choose them.

local SLOT_W, SLOT_H = 284, 232

local characterChildren = {
    { name = "none", symbol = artSymbol("info"), x = 0, y = 8, scale = 0.9, from = 1, to = 1 },
    text("txtNone", 56, 16, 200, 20, SOFT, "left", "$TitleFont", L("Menu_NoFaction", "No faction chosen")),
}
characterChildren[2].from, characterChildren[2].to = 1, 1
local characterLabels = { NoCharacterSet = 1, NoPlayerTypeSet = 6, WaitingForOnlinePlayer = 7 }
for index, faction in ipairs(FACTIONS) do
    local frame = index + 1
    characterLabels[faction.frame] = frame
    characterChildren[#characterChildren + 1] = { name = "emblem", symbol = EMBLEM[faction.frame], x = 0, y = 0,
                                                  scale = 1.4, from = frame, to = frame }
    local label = text("txtFaction", 64, 14, 200, 24, WHITE, "left", "$TitleFont", faction.label)
    label.from, label.to = frame, frame
    characterChildren[#characterChildren + 1] = label
end
local openSeat = text("txtOpen", 0, 14, 260, 22, MUTED, "left", "$TitleFont", L("Menu_OpenSeat", "Open seat"))
openSeat.from, openSeat.to = 6, 6
characterChildren[#characterChildren + 1] = openSeat
local waiting = text("txtWaiting", 0, 14, 220, 20, SOFT, "left", "$TitleFont",
                     L("Menu_WaitingForPlayer", "Waiting for a player"))
waiting.from, waiting.to = 7, 7
characterChildren[#characterChildren + 1] = waiting
movie.symbol("CharacterDisplay", { frames = 7, playing = false, labels = characterLabels, children = characterChildren })

local typeChildren, typeLabels = {}, {}
local TYPES = {
    { frame = "LocalPlayer", icon = "person", caption = L("Menu_LocalPlayer", "Player at this computer") },
    { frame = "CPUPlayer", icon = "computer", caption = "Label_CpuPlayer" },
    { frame = "OnlinePlayer", icon = "globe", caption = L("Menu_OnlinePlayer", "Online player") },
    { frame = "OnlinePlayerPrivate", icon = "key", caption = L("Menu_PrivateSeat", "Invited player") },
}
for index, kind in ipairs(TYPES) do
    typeLabels[kind.frame] = index
    typeChildren[#typeChildren + 1] = { name = "icon", symbol = artSymbol(kind.icon), from = index, to = index }
    local caption = text("txt", 32, 2, 220, 17, SOFT, "left", "$NormalFont", kind.caption)
    caption.from, caption.to = index, index
    typeChildren[#typeChildren + 1] = caption
end
movie.symbol("PlayerType", { frames = 4, playing = false, labels = typeLabels, children = typeChildren })

movie.symbol("ReadyMark", { children = {
    { name = "tick", symbol = artSymbol("tick"), scale = 0.6 },
    text("txt", 34, 4, 120, 18, 0x7FE0B8, "left", "$TitleFont", L("Menu_Ready", "Ready")),
} })

movie.symbol("PlayerSlotInfo", { children = {
    text("txtPlayerID", 0, 0, 252, 22, WHITE, "left", "$TitleFont"),
    text("txtPlayerTitle", 0, 30, 252, 17, SOFT),
    { name = "frmPlayerType", symbol = "PlayerType", y = 62 },
    { name = "frmReady", symbol = "ReadyMark", y = 94, visible = false },
} })

movie.symbol("SlotHighlight", { frames = 2, playing = false, labels = { NotHighlighted = 1, Highlighted = 2 },
    children = { { name = "ring", symbol = sliced("ring", SLOT_W, SLOT_H, 12), from = 2 } } })

-- A popup over a slot: a heading and a column of buttons.
local function slotPopup(symbol, heading, buttons)
    local children = {
        { name = "bg", symbol = sliced("panelSolid", SLOT_W - 16, SLOT_H - 16, 16), x = 8, y = 8 },
        text("txtHeading", 24, 18, SLOT_W - 48, 17, ORANGE, "left", "$TitleFont", heading),
    }
    local step = #buttons > 3 and 44 or 50
    for index, entry in ipairs(buttons) do
        children[#children + 1] = button(entry[1], 24, 46 + (index - 1) * step, SLOT_W - 48, step - 6, 18, entry[2],
                                         entry[3], entry[3] and 48 or nil)
    end
    movie.symbol(symbol, { children = children })
end
local function emblemExtra(frame)
    return { key = frame, children = { { name = "emblem", symbol = EMBLEM[frame], x = 10, y = 3, scale = 0.8 } } }
end
slotPopup("SelectCharacter", L("Menu_ChooseFaction", "Choose a faction"), {
    { "character1", "Label_Empire", emblemExtra("Empire") },
    { "character2", "Label_Freemen", emblemExtra("Kangaroo") },
    { "character3", "Label_Cartel", emblemExtra("Kartel") },
    { "character4", "Label_Pirates", emblemExtra("Pirates") },
})
slotPopup("SetPlayerType", L("Menu_WhoPlays", "Who plays here?"), {
    { "btnLocalPlayer", L("Menu_LocalPlayer", "Player at this computer") },
    { "btnCPUPlayer", "Label_CpuPlayer" },
    { "btnOnlinePlayer", L("Menu_OnlinePlayer", "Online player") },
    { "btnClearSlot", L("Menu_ClearSeat", "Close this seat") },
})
slotPopup("SetCPUPlayer", L("Menu_ComputerLevel", "How strong?"), {
    { "btnBeginner", "Button_Beginner" },
    { "btnSkilled", "Button_Skilled" },
    { "btnExpert", "Button_Expert" },
})
slotPopup("SetOnlinePlayer", L("Menu_OnlineSeat", "Who may take the seat?"), {
    { "btnPublic", L("Menu_PublicSeat", "Anyone") },
    { "btnPrivate", L("Menu_InvitedSeat", "Invited friends") },
})

movie.symbol("PlayerSlot", { button = true, children = {
    { name = "bg", symbol = P(SLOT_W, SLOT_H) },
    { name = "highlight", symbol = "SlotHighlight" },
    { name = "characterDisplay", symbol = "CharacterDisplay", x = 18, y = 18 },
    { name = "waitingIndicator", symbol = artSymbol("hourglass"), x = SLOT_W - 44, y = 14, visible = false },
    { name = "playerSlotInfo", symbol = "PlayerSlotInfo", x = 18, y = 96 },
    { name = "selectCharacter", symbol = "SelectCharacter", visible = false },
    { name = "setPlayerType", symbol = "SetPlayerType", visible = false },
    { name = "setCPUPlayer", symbol = "SetCPUPlayer", visible = false },
    { name = "setOnlinePlayer", symbol = "SetOnlinePlayer", visible = false },
} })
local slotChildren = {}
for slot = 1, 4 do
    slotChildren[#slotChildren + 1] = { name = "playerSlot" .. slot, symbol = "PlayerSlot",
                                        x = (slot - 1) * (SLOT_W + 12) }
end
movie.symbol("PlayerSlots", { children = slotChildren })

---------------------------------------------------------------------------------------------------
-- The map grid: twelve cells, each a button over its level's minimap. The cells' buttons are named
-- by row and column ("map01" to "map33"), the minimaps by cell number ("01" to "12").

local CELL_IDS = { "01", "02", "03", "11", "12", "13", "21", "22", "23", "31", "32", "33" }
local CELL_W, CELL_H = 84, 72
movie.symbol("MapCell", {
    frames = 6, playing = false, button = true, labels = BUTTON_LABELS,
    children = {
        { name = "face", symbol = sliced("cell", CELL_W, CELL_H, 8), to = 1 },
        { name = "faceSet", symbol = sliced("cellSet", CELL_W, CELL_H, 8), from = 2, to = 2 },
        { name = "faceOff", symbol = sliced("cellOff", CELL_W, CELL_H, 8), from = 3, to = 3 },
        { name = "faceHover", symbol = sliced("ring", CELL_W, CELL_H, 8), from = 4, to = 4 },
        { name = "faceSetHover", symbol = sliced("cellSet", CELL_W, CELL_H, 8), from = 5, to = 5 },
        { name = "faceOffHover", symbol = sliced("cellOff", CELL_W, CELL_H, 8), from = 6, to = 6 },
        { name = "lock", symbol = artSymbol("lock"), x = (CELL_W - 32) / 2, y = (CELL_H - 32) / 2, from = 3, to = 3 },
    },
})
local function mapGrid(symbol, columns)
    local children = {}
    local function at(cell)
        return (cell % columns) * (CELL_W + 8), math.floor(cell / columns) * (CELL_H + 8)
    end
    for cell = 0, 11 do
        local x, y = at(cell)
        local number = string.format("%02d", cell + 1)
        children[#children + 1] = { name = "mapSelectable" .. number, symbol = "MinimapSmall", x = x + 0.4, y = y + 0.8,
                                    visible = false }
        children[#children + 1] = { name = "mapUnavailable" .. number, symbol = "MinimapSmall", x = x + 0.4, y = y + 0.8,
                                    visible = false }
    end
    for cell = 0, 11 do
        local x, y = at(cell)
        local id = CELL_IDS[cell + 1]
        children[#children + 1] = { name = "map" .. id, symbol = "MapCell", x = x, y = y }
        children[#children + 1] = { name = "mapFinished" .. id, symbol = artSymbol("tick"), x = x + CELL_W - 22,
                                    y = y - 6, scale = 0.5, visible = false }
        children[#children + 1] = { name = "hlt" .. id, symbol = sliced("ring", CELL_W + 8, CELL_H + 8, 8), x = x - 4,
                                    y = y - 4, visible = false }
    end
    -- The frames only name the player count the grid shows; the cells themselves come and go by
    -- the game's calls. "Define2Players": too few seats are taken to choose a map.
    children[#children + 1] = text("txtDefine", 0, 60, columns * (CELL_W + 8), 20, SOFT, "center", "$NormalFont",
                                   L("Menu_TwoPlayersForMaps", "Fill a second seat to choose a map."))
    children[#children].from = 4
    movie.symbol(symbol, { frames = 4, playing = false,
                           labels = { ["2PlayerMaps"] = 1, ["3PlayerMaps"] = 2, ["4PlayerMaps"] = 3, Define2Players = 4 },
                           children = children })
end
mapGrid("MapGridWide", 6)
mapGrid("MapGridSquare", 4)

-- The chosen map's preview with its name beneath.
local function mapPreview(x, y)
    return {
        { name = "frmMap", symbol = "Minimap", x = x, y = y },
        text("txtMapName", x - 16, y + 184, 240, 22, WHITE, "center", "$TitleFont"),
    }
end

---------------------------------------------------------------------------------------------------
-- The root's frames, in this order: screens without a title first, then the others, so that the
-- info bar runs unbroken over every frame that has one.

local FRAMES = { "Empty", "Splash", "CampaignStory", "MainMenu", "Pause", "Settings", "AcceptInvite", "RoomBrowser",
                 "GameRoom", "GameRoomClientView", "PostGameFinished", "PostGameInProgress", "Campaign", "Credits",
                 "HowToPlay", "Tutorial", "Scoreboards", "MyProgress", "TitleProgress", "TrophyProgress" }
local FRAME = {}
for index, name in ipairs(FRAMES) do
    FRAME[name] = index
end
local rootChildren = {}
-- Adds children shown on the frames from first to last (names of frames).
local function on(first, last, children)
    for _, child in ipairs(children) do
        child.from, child.to = FRAME[first], FRAME[last or first]
        rootChildren[#rootChildren + 1] = child
    end
end
local function panel(x, y, width, height)
    return { name = "bg", symbol = P(width, height), x = x, y = y }
end

-- Splash: the game's mark and a prompt.
on("Splash", nil, {
    { name = "crest", symbol = artSymbol("crest"), x = (STAGE_W - 192) / 2, y = 170, scale = 2 },
    text("txtTitle", 0, 400, STAGE_W, 64, WHITE, "center", "$TitleFont", L("Menu_GameName", "Vellmoor")),
    text("txtPrompt", 0, 520, STAGE_W, 24, SOFT, "center", "$NormalFont",
         L("Menu_PressAnyKey", "Press any key or click to begin")),
})

-- Campaign story: the story page over the paused match, and the campaign results.
local STORY_FRAMES = {}
local storyLabels, storyChildren = {}, {
    { name = "bg", symbol = P(760, 420) },
    text("txtTitle", 40, 28, 680, 30, ORANGE, "left", "$TitleFont"),
    text("txtStory", 40, 84, 680, 20, WHITE, "left", "$NormalFont"),
}
for index, word in ipairs({ "Freemen", "Pirate", "Cartel", "Empire" }) do
    storyLabels[word .. "Intro"] = index * 2 - 1
    storyLabels[word .. "Outtro"] = index * 2
    local emblem = ({ "Kangaroo", "Pirates", "Kartel", "Empire" })[index]
    storyChildren[#storyChildren + 1] = { name = "emblem", symbol = EMBLEM[emblem], x = 690, y = 20,
                                          from = index * 2 - 1, to = index * 2 }
end
movie.symbol("StoryPopup", { frames = 8, playing = false, labels = storyLabels, children = storyChildren })
movie.symbol("CampaignResults", { children = {
    text("lblBefore", 0, 0, 300, 20, SOFT, "left", "$NormalFont", L("Menu_PointsBefore", "Points before")),
    text("txtBefore", 320, 0, 200, 22, WHITE, "left", "$TitleFont"),
    text("lblNow", 0, 40, 300, 20, SOFT, "left", "$NormalFont", L("Menu_PointsNow", "Points now")),
    text("txtNow", 320, 40, 200, 22, WHITE, "left", "$TitleFont"),
    text("lblTotal", 0, 80, 300, 20, SOFT, "left", "$NormalFont", L("Menu_CampaignTotal", "Campaign total")),
    text("txtTotal", 320, 80, 200, 22, ORANGE, "left", "$TitleFont"),
} })
on("CampaignStory", nil, {
    dim(),
    { name = "storyPopup", symbol = "StoryPopup", x = 260, y = 110 },
    { name = "campaignResults", symbol = "CampaignResults", x = 300, y = 200, visible = false },
    button("btnContinue", 520, 548, 240, 52, 21, "Button_Continue"),
})

-- The main menu: nine options and the player's name and title.
local MAIN_OPTIONS = {
    { "btnSinglePlayer", L("Menu_Campaign", "Campaign") },
    { "btnCreateGame", L("Menu_CreateGame", "Create game") },
    { "btnJoinGame", L("Menu_JoinGame", "Quick match") },
    { "btnTutorial", L("Menu_Tutorial", "Tutorial") },
    { "btnMyProgress", L("Menu_MyProgress", "My progress") },
    { "btnHowToPlay", L("Menu_HowToPlay", "How to play") },
    { "btnSettings", L("Menu_Settings", "Settings") },
    { "btnCredits", L("Menu_Credits", "Credits") },
    { "btnExitGame", L("Menu_Exit", "Exit") },
}
local mainChildren = {
    screenTitle("MainMenu", L("Menu_GameName", "Vellmoor")),
    panel(440, 104, 400, 516),
    { name = "crest", symbol = artSymbol("crest"), x = 72, y = 120, scale = 1.25 },
    text("txtPlayerID", 60, 260, 320, 24, WHITE, "left", "$TitleFont"),
    text("txtTitle", 60, 294, 320, 18, SOFT, "left", "$NormalFont"),
}
for index, option in ipairs(MAIN_OPTIONS) do
    mainChildren[#mainChildren + 1] = button(option[1], 472, 120 + (index - 1) * 54, 336, 46, 21, option[2])
end
on("MainMenu", nil, mainChildren)

-- Pause: six options over the board.
local PAUSE_OPTIONS = {
    { "btnReturn", L("Menu_Resume", "Resume") },
    { "btnMyProgress", L("Menu_MyProgress", "My progress") },
    { "btnHowToPlay", L("Menu_HowToPlay", "How to play") },
    { "btnSettings", L("Menu_Settings", "Settings") },
    { "btnLeave", L("Menu_LeaveMatch", "Leave the match") },
}
-- The options stand on a solid panel: the HUD's own pause sign lies under it in the middle of the
-- board, and through a translucent one it would show as garbled text behind the options.
local pauseChildren = {
    dim("shade"),
    screenTitle("Pause", L("Menu_Paused", "Paused")),
    { name = "bg", symbol = sliced("panelSolid", 400, 400, 16), x = 440, y = 136 },
}
for index, option in ipairs(PAUSE_OPTIONS) do
    pauseChildren[#pauseChildren + 1] = button(option[1], 472, 160 + (index - 1) * 58, 336, 48, 21, option[2])
end
pauseChildren[#pauseChildren + 1] = button("btnCircle", 560, 464, 160, 44, 19, L("Menu_Back", "Back"))
on("Pause", nil, pauseChildren)

-- Settings: four volumes, the resolution and the graphics options, each between its buttons.
local function stepper(prefix, previous, nextName, label, field, x, y)
    return {
        text("lbl" .. prefix, x, y + 10, 260, 20, SOFT, "left", "$NormalFont", label),
        button(previous, x + 270, y, 48, 44, 24, "$<"),
        text(field, x + 322, y + 10, 164, 21, WHITE, "center", "$TitleFont"),
        button(nextName, x + 490, y, 48, 44, 24, "$>"),
    }
end
local settingsChildren = {
    screenTitle("Settings", L("Menu_Settings", "Settings")),
    panel(48, 104, 580, 516),
    panel(652, 104, 580, 516),
    text("lblSound", 80, 124, 500, 22, ORANGE, "left", "$TitleFont", L("Menu_Sound", "Sound")),
    text("lblGraphics", 684, 124, 500, 22, ORANGE, "left", "$TitleFont", L("Menu_Graphics", "Graphics")),
}
local VOLUMES = {
    { "Sound", L("Menu_SoundVolume", "Effects") }, { "Music", L("Menu_MusicVolume", "Music") },
    { "Voice", L("Menu_VoiceVolume", "Voices") }, { "Ambient", L("Menu_AmbienceVolume", "Ambience") },
}
-- A bar under each volume's percent follows the text the game writes there.
local BAR_W = 164
local function volumeBar(field)
    local function follow(clip)
        local bar = clip._parent
        local percent = tonumber(string.match(bar._parent[field].text or "", "%d+")) or 0
        bar.fill._xscale = math.max(0, math.min(100, percent))
    end
    local name = "VolumeBar_" .. field
    movie.symbol(name .. "Ticker", { frames = 2, playing = true, scripts = { [1] = follow, [2] = follow } })
    movie.symbol(name, { children = {
        { name = "track", symbol = sliced("track", BAR_W, 6, 0) },
        { name = "fill", symbol = sliced("rule", BAR_W, 6, 0) },
        { name = "ticker", symbol = name .. "Ticker" },
    } })
    return name
end
for index, volume in ipairs(VOLUMES) do
    local field, y = "txt" .. volume[1] .. "Volume", 164 + (index - 1) * 56
    for _, child in ipairs(stepper(volume[1], "btn" .. volume[1] .. "VolumeMin", "btn" .. volume[1] .. "VolumePlus",
                                   volume[2], field, 64, y)) do
        settingsChildren[#settingsChildren + 1] = child
    end
    settingsChildren[#settingsChildren + 1] = { name = "bar" .. volume[1], symbol = volumeBar(field), x = 64 + 322,
                                                y = y + 38 }
end
local OPTIONS = {
    { "Resolution", "btnResolutionPrevious", "btnResolutionNext", L("Menu_Resolution", "Resolution") },
    { "VerticalSync", "btnVerticalSyncPrevious", "btnVerticalSyncNext", L("Menu_VerticalSync", "Vertical sync") },
    { "Shadows", "btnShadowsPrevious", "btnShadowsNext", L("Menu_Shadows", "Shadows") },
    { "Particles", "btnParticlesPrevious", "btnlParticlesNext", L("Menu_Particles", "Particles") },
    { "Lighting", "btnLightingPrevious", "btnLightingNext", L("Menu_Lighting", "Lighting") },
    { "PostEffects", "btnPostEffectsPrevious", "btnPostEffectsNext", L("Menu_PostEffects", "Post effects") },
}
for index, option in ipairs(OPTIONS) do
    for _, child in ipairs(stepper(option[1], option[2], option[3], option[4], "txt" .. option[1],
                                   668, 164 + (index - 1) * 56)) do
        settingsChildren[#settingsChildren + 1] = child
    end
end
-- Anti-aliasing sits in a clip of its own: it hides where the display cannot do it.
local antiAliasing = {}
for _, child in ipairs(stepper("AntiAliasing", "btnAntiAliasingPrevious", "btnAntiAliasingNext",
                               L("Menu_AntiAliasing", "Smooth edges"), "txtAntiAliasing", 0, 0)) do
    antiAliasing[#antiAliasing + 1] = child
end
movie.symbol("AntiAliasingOption", { children = antiAliasing })
settingsChildren[#settingsChildren + 1] = { name = "antiAliasingOption", symbol = "AntiAliasingOption", x = 668,
                                            y = 164 + 6 * 56 }
on("Settings", nil, settingsChildren)

-- Accepting an invitation shows only the dialog.
on("AcceptInvite", nil, { screenTitle("AcceptInvite", L("Menu_Joining", "Joining a game")) })

-- The room browser: the filter of the quick match, chosen in four popups.
local function filterRow(name, label, y)
    return {
        text("lbl" .. name, 96, y + 12, 220, 20, SOFT, "left", "$NormalFont", label),
        button(name, 320, y, 360, 48, 21, ""),
    }
end
local browserChildren = {
    screenTitle("RoomBrowser", L("Menu_JoinGame", "Quick match")),
    panel(64, 112, 656, 316),
    text("lblFilter", 96, 132, 560, 22, ORANGE, "left", "$TitleFont", L("Menu_WhatMatch", "What match do you want?")),
    -- The room list is not offered: its count and buttons stay hidden.
    text("txtRoomNumber", 840, 600, 200, 18, SOFT, "center", "$NormalFont"),
    button("btnPreviousRoom", 780, 590, 48, 40, 22, "$<"),
    button("btnNextRoom", 1052, 590, 48, 40, 22, "$>"),
    text("lblMapInfo", 760, 112, 400, 20, SOFT, "left", "$NormalFont", L("Menu_Map", "Map")),
    text("lblRoomInfo", 760, 440, 400, 20, SOFT, "left", "$NormalFont", L("Menu_Room", "Room")),
    { name = "popupDialogs", symbol = "PopupDialogs" },
    { name = "frmPlayerSlots", symbol = "PlayerSlots", x = 54, y = 420, visible = false },
}
for _, name in ipairs({ "txtRoomNumber", "btnPreviousRoom", "btnNextRoom" }) do
    for _, child in ipairs(browserChildren) do
        if child.name == name then
            child.visible = false
        end
    end
end
movie.symbol("PopupDialogs", { labels = { NoDialog = 1 } })
for index, row in ipairs({ { "btnGameType", L("Menu_MatchType", "Match type") },
                           { "btnPlayerAmount", L("Menu_Players", "Players") },
                           { "btnMap", L("Menu_Map", "Map") },
                           { "btnCharacter", L("Menu_Faction", "Faction") } }) do
    for _, child in ipairs(filterRow(row[1], row[2], 172 + (index - 1) * 60)) do
        browserChildren[#browserChildren + 1] = child
    end
end
for _, child in ipairs(mapPreview(880, 136)) do
    browserChildren[#browserChildren + 1] = child
end

-- The browser's popups: a shade that closes them when clicked, and the choices.
local function popupFunctions(clip)
    -- The captions are labels the player sees in the current language at every draw.
    clip.UpdateLocalization = function() end
end
local function choicePopup(symbol, heading, choices, extra)
    local height = 96 + #choices * 56 + (extra and extra.height or 0)
    local children = {
        { name = "bg", symbol = sliced("panelSolid", 440, height, 16) },
        text("txtHeading", 24, 22, 392, 22, ORANGE, "left", "$TitleFont", heading),
    }
    for index, choice in ipairs(choices) do
        children[#children + 1] = button(choice[1], 24, 64 + (index - 1) * 56, 392, 48, 20, choice[2], choice[3],
                                         choice[3] and 56 or nil)
    end
    for _, child in ipairs(extra and extra.children or {}) do
        children[#children + 1] = child
    end
    movie.symbol(symbol, { scripts = { [1] = popupFunctions }, children = children })
end
choicePopup("PopupGametype", L("Menu_MatchType", "Match type"), {
    { "btnFriendly", "Button_Friendly" }, { "btnRanked", "Button_Ranked" },
})
choicePopup("PopupPlayerAmount", L("Menu_Players", "Players"), {
    { "btnAny", "Button_AnyPlayerAmount" }, { "btnTwo", L("Menu_TwoPlayers", "Two players") },
    { "btnThree", L("Menu_ThreePlayers", "Three players") }, { "btnFour", L("Menu_FourPlayers", "Four players") },
})
movie.symbol("CharacterChoices", { children = {
    button("character1", 0, 0, 392, 48, 20, "Label_Empire", emblemExtra("Empire"), 56),
    button("character2", 0, 56, 392, 48, 20, "Label_Freemen", emblemExtra("Kangaroo"), 56),
    button("character3", 0, 112, 392, 48, 20, "Label_Cartel", emblemExtra("Kartel"), 56),
    button("character4", 0, 168, 392, 48, 20, "Label_Pirates", emblemExtra("Pirates"), 56),
} })
choicePopup("PopupCharacter", L("Menu_Faction", "Faction"), { { "btnAny", "Button_AnyCharacter" } }, {
    height = 224, children = { { name = "frmCharacter", symbol = "CharacterChoices", x = 24, y = 120 } },
})
movie.symbol("PopupMap", { scripts = { [1] = popupFunctions }, children = {
    { name = "bg", symbol = sliced("panelSolid", 420, 388, 16) },
    text("txtHeading", 24, 22, 372, 22, ORANGE, "left", "$TitleFont", L("Menu_Map", "Map")),
    button("btnAny", 24, 60, 372, 44, 20, "Button_AnyMap"),
    { name = "frmMapInfo", symbol = "MapGridSquare", x = 24 + (372 - 4 * (CELL_W + 8) + 8) / 2, y = 124 },
} })
-- Every popup lives on every frame: the game marks a popup's buttons straight after sending the
-- container to the popup's frame. Each frame's script shows its own popup.
local POPUPS = { "popupGametype", "popupPlayerAmount", "popupMap", "popupCharacter" }
local popupScripts = {}
for frame = 1, 5 do
    popupScripts[frame] = function(clip)
        for index, popup in ipairs(POPUPS) do
            clip[popup]._visible = index + 1 == frame
        end
    end
end
movie.symbol("RoomBrowserPopups", {
    frames = 5, playing = false, button = true, scripts = popupScripts,
    labels = { NoDialog = 1, GametypeDialog = 2, PlayerAmountDialog = 3, MapDialog = 4, CharacterDialog = 5 },
    children = {
        { name = "shade", symbol = "Dim", x = -400, y = -300, scale = 140, from = 2 },
        { name = "popupGametype", symbol = "PopupGametype", x = 420, y = 220, visible = false },
        { name = "popupPlayerAmount", symbol = "PopupPlayerAmount", x = 420, y = 140, visible = false },
        { name = "popupMap", symbol = "PopupMap", x = 430, y = 150, visible = false },
        { name = "popupCharacter", symbol = "PopupCharacter", x = 420, y = 100, visible = false },
    },
})
browserChildren[#browserChildren + 1] = { name = "frmRoomBrowserPopups", symbol = "RoomBrowserPopups" }
on("RoomBrowser", nil, browserChildren)

-- The game room: the four seats, the map and the room's options; the host's layout and a
-- member's differ in what can be changed.
local roomChildren = {
    { name = "frmPlayerSlots", symbol = "PlayerSlots", x = 54, y = 104 },
    panel(54, 352, 1172, 272),
    text("txtCountdown", 54, 600, 1172, 22, ORANGE, "center", "$TitleFont"),
}
for _, child in ipairs(mapPreview(86, 372)) do
    roomChildren[#roomChildren + 1] = child
end
on("GameRoom", "GameRoomClientView", roomChildren)
on("GameRoom", "GameRoomClientView", { text("txtGameType", 900, 384, 300, 22, WHITE, "left", "$TitleFont") })
on("GameRoom", "GameRoomClientView", { text("txtTimeLimit", 900, 470, 300, 22, WHITE, "left", "$TitleFont") })
on("GameRoom", nil, {
    screenTitle("GameRoom", L("Menu_GameRoomHost", "Your game room")),
    { name = "frmMapInfo", symbol = "MapGridWide", x = 340, y = 376 },
    text("lblTime", 900, 440, 300, 18, SOFT, "left", "$NormalFont", L("Menu_TurnTime", "Time per turn")),
    button("btnTime60", 900, 470, 100, 40, 18, "Label_60seconds"),
    button("btnTime90", 1006, 470, 100, 40, 18, "Label_90seconds"),
    button("btnTimeUnlimited", 1112, 470, 100, 40, 18, "Label_Unlimited"),
    text("lblType", 900, 520, 300, 18, SOFT, "left", "$NormalFont", L("Menu_MatchType", "Match type")),
    button("btnFriendly", 900, 548, 150, 40, 18, "Button_Friendly"),
    button("btnRanked", 1056, 548, 150, 40, 18, "Button_Ranked"),
})
-- The online host's invitation code and the button that copies it, shown once the room is online.
local invitation = {
    text("lblInvitation", 800, 14, 344, 16, SOFT, "left", "$NormalFont", L("Menu_InvitationCode", "Invitation code")),
    text("txtInvitation", 800, 38, 344, 16, WHITE, "left", "$NormalFont"),
    button("btnCopyInvitation", 1150, 18, 90, 44, 16, "Button_CopyInvitation"),
}
for _, child in ipairs(invitation) do
    child.visible = false
end
on("GameRoom", nil, invitation)
on("GameRoomClientView", nil, {
    screenTitle("GameRoomClientView", L("Menu_GameRoomMember", "Game room")),
    text("lblTypeMember", 900, 360, 300, 18, SOFT, "left", "$NormalFont", L("Menu_MatchType", "Match type")),
    text("lblTimeMember", 900, 446, 300, 18, SOFT, "left", "$NormalFont", L("Menu_TurnTime", "Time per turn")),
})

-- Results: the players by final place; the spectator's standings while the others play on.
local rowLabels = { NotHighlighted = 1, Highlighted = 2 }
local displayLabels, displayChildren = {}, {}
for index, faction in ipairs(FACTIONS) do
    displayLabels[faction.frame] = index
    displayChildren[#displayChildren + 1] = { name = "emblem", symbol = EMBLEM[faction.frame], from = index, to = index,
                                              scale = 1.2 }
end
movie.symbol("ResultCharacter", { frames = 4, playing = false, labels = displayLabels, children = displayChildren })
movie.symbol("ResultRow", { frames = 2, playing = false, labels = rowLabels, children = {
    { name = "bg", symbol = P(760, 76) },
    { name = "ring", symbol = sliced("ring", 760, 76, 12), from = 2 },
    text("txtPosition", 20, 22, 150, 26, ORANGE, "left", "$TitleFont"),
    { name = "frmCharacterDisplay", symbol = "ResultCharacter", x = 176, y = 14 },
    text("txtPlayerID", 240, 12, 300, 22, WHITE, "left", "$TitleFont"),
    text("txtPlayerTitle", 240, 42, 300, 17, SOFT),
    text("txtSkillpoints", 540, 24, 200, 20, WHITE, "right", "$TitleFont"),
} })
local function resultRows(symbol)
    local children = {}
    for row = 1, 4 do
        children[#children + 1] = { name = "frmCharacter" .. row, symbol = "ResultRow", y = (row - 1) * 86 }
    end
    movie.symbol(symbol, { children = children })
end
resultRows("PlayerResults")
on("PostGameFinished", nil, {
    screenTitle("PostGameFinished", L("Menu_Results", "Results")),
    { name = "frmPlayerResults", symbol = "PlayerResults", x = 260, y = 112 },
    button("btnPlayAgain", 380, 470, 250, 52, 21, "Button_PlayAgain"),
    button("btnReturn", 650, 470, 250, 52, 21, L("Menu_ToMainMenu", "Main menu")),
    text("txtCountdown", 0, 560, STAGE_W, 20, SOFT, "center"),
})
on("PostGameInProgress", nil, {
    screenTitle("PostGameInProgress", L("Menu_Standings", "Standings")),
    { name = "frmPlayerProgress", symbol = "PlayerResults", x = 260, y = 112 },
    button("btnKeepWatching", 380, 470, 250, 52, 21, L("Menu_KeepWatching", "Keep watching")),
    button("btnReturn", 650, 470, 250, 52, 21, L("Menu_ToMainMenu", "Main menu")),
})

-- The campaign: four faction pages of six maps each; a page shows its maps up to the newest
-- the player has opened. Frame "<faction><count>", for example "pirates3".
local PAGES = { { "freemen", "Kangaroo", "Label_Freemen" }, { "pirates", "Pirates", "Label_Pirates" },
                { "cartel", "Kartel", "Label_Cartel" }, { "empire", "Empire", "Label_Empire" } }
movie.symbol("MapTooltip", { frames = 2, playing = false, labels = { Unlocked = 1, Locked = 2 }, children = {
    { name = "star", symbol = artSymbol("star"), x = 0, y = 0, to = 1 },
    { name = "lock", symbol = artSymbol("lock"), x = -4, y = -4, scale = 0.85, from = 2 },
    text("txt", 30, 2, 110, 19, WHITE, "left", "$TitleFont"),
} })
-- The level each campaign map plays, as lists/campaign_info.jsonc names it: per faction two menu
-- levels of each player count, from 4, 16 and 28 on.
local campaignMaps = {}
for faction = 0, 3 do
    for _, first in ipairs({ 4, 4, 16, 16, 28, 28 }) do
        local index = first + 2 * faction + (#campaignMaps % 2)
        campaignMaps[#campaignMaps + 1] = LEVELS[index + 1]
    end
end
local mapLabels, mapChildren = {}, {}
for page, faction in ipairs(PAGES) do
    for shown = 1, 6 do
        mapLabels[faction[1] .. shown] = (page - 1) * 6 + shown
    end
end
local function campaignMapButton(number)
    local level = campaignMaps[number]
    local symbol = "CampaignMap" .. number
    movie.symbol(symbol, {
        frames = 6, playing = false, button = true, labels = BUTTON_LABELS,
        children = {
            { name = "face", symbol = P(176, 196) },
            { name = "minimap", symbol = artSymbol("minimap_" .. level.name), x = 4, y = 4, scale = 1.614 },
            text("txtNumber", 12, 10, 40, 20, WHITE, "left", "$TitleFont", "$" .. ((number - 1) % 6 + 1)),
            { name = "tooltip", symbol = "MapTooltip", x = 14, y = 160 },
        },
    })
    return symbol
end
-- Every map clip lives on every frame, so the game can write a page's tooltips straight after
-- sending the clip to that page's frame; each frame's script shows the page's opened maps.
local mapScripts = {}
for page = 1, 4 do
    local first = (page - 1) * 6
    for slot = 1, 6 do
        local number = first + slot
        mapChildren[#mapChildren + 1] = { name = "map" .. number, symbol = campaignMapButton(number),
                                          x = 64 + (slot - 1) * 196, y = (slot % 2 == 1) and 0 or 40,
                                          visible = false }
        mapScripts[first + slot] = function(clip)
            for map = 1, 24 do
                clip["map" .. map]._visible = map > first and map <= first + slot
            end
        end
    end
    mapChildren[#mapChildren + 1] = { name = "emblem", symbol = EMBLEM[PAGES[page][2]], x = 64, y = 300,
                                      from = first + 1, to = first + 6 }
    local heading = text("txtFaction", 112, 308, 400, 24, WHITE, "left", "$TitleFont", PAGES[page][3])
    heading.from, heading.to = first + 1, first + 6
    mapChildren[#mapChildren + 1] = heading
end
for number = 0, 24 do
    mapChildren[#mapChildren + 1] = { name = "hlt" .. number, symbol = sliced("ring", 184, 204, 12), visible = false,
                                      x = -4, y = -4 }
end
mapChildren[#mapChildren + 1] = text("lblPoints", 900, 318, 200, 19, SOFT, "right", "$NormalFont",
                                     L("Menu_CampaignPoints", "Campaign points"))
mapChildren[#mapChildren + 1] = text("currentEmoPoints", 1110, 314, 100, 24, ORANGE, "left", "$TitleFont")
movie.symbol("CampaignMaps", { frames = 24, playing = false, labels = mapLabels, scripts = mapScripts,
                                children = mapChildren })
on("Campaign", nil, {
    screenTitle("Campaign", L("Menu_Campaign", "Campaign")),
    { name = "maps", symbol = "CampaignMaps", x = 0, y = 140 },
    button("btnPrevious", 64, 540, 200, 48, 20, L("Menu_PreviousFaction", "Previous")),
    button("btnNext", 1016, 540, 200, 48, 20, L("Menu_NextFaction", "Next")),
})

-- Credits.
on("Credits", nil, {
    screenTitle("Credits", L("Menu_Credits", "Credits")),
    panel(240, 112, 800, 500),
    text("txtCredits", 280, 140, 720, 20, WHITE, "center", "$NormalFont", L("Menu_CreditsText",
        "Vellmoor\n\nDesign, code, art and sound: the Vellmoor team\n\nBuilt with free software:\nSDL2 (zlib) · libepoxy (MIT) · OpenAL Soft (LGPL 2 or later)\nOgg, Vorbis and Theora (BSD) · Bullet (zlib) · libsodium (ISC)\nLua 5.4 (MIT) · FreeType (FreeType licence) · stb (public domain)\n\nType: Lato by Łukasz Dziedzic (SIL Open Font License 1.1)\nand DejaVu Sans Mono (Bitstream Vera licence)\n\nThank you for playing.")),
})

-- How to play: two groups of topics and the picture and text of the chosen one.
local TOPICS = {
    general = { { "btnOverview", "Overview", L("Menu_TopicOverview", "Overview") },
                { "btnControls", "Controls", L("Menu_TopicControls", "Controls") },
                { "btnVictoryConditions", "VictoryConditions", L("Menu_TopicVictory", "Winning") },
                { "btnBuildingCapturing", "BuildingCapturing", L("Menu_TopicCapturing", "Taking buildings") },
                { "btnSupport", "Support", L("Menu_TopicSupport", "Support funds") },
                { "btnChainReaction", "ChainReaction", L("Menu_TopicChainReaction", "Chain reactions") },
                { "btnBonus", "Bonus", L("Menu_TopicBonus", "Elimination bonus") } },
    tileActions = { { "btnHarvester", "Harvester", L("Menu_TopicHarvester", "Harvester") },
                    { "btnPowerHarvest", "PowerHarvest", L("Menu_TopicPowerHarvest", "Power harvest") },
                    { "btnCannon", "Cannon", L("Menu_TopicCannon", "Cannon") },
                    { "btnAmmo", "Ammo", L("Menu_TopicAmmo", "Shells") },
                    { "btnBarrack", "Barrack", L("Menu_TopicBarracks", "Barracks") },
                    { "btnUnit", "Unit", L("Menu_TopicWalker", "Walker") },
                    { "btnAirship", "Airship", L("Menu_TopicCarrier", "Carrier") } },
}
local function topicList(symbol, topics)
    local children = {}
    for index, topic in ipairs(topics) do
        children[#children + 1] = button(topic[1], 0, (index - 1) * 54, 300, 46, 19, topic[3])
    end
    movie.symbol(symbol, { children = children })
end
topicList("TopicsGeneral", TOPICS.general)
topicList("TopicsTileActions", TOPICS.tileActions)
-- Each topic shows its heading, below it the diagram of its rule (pictures/howto<Topic>.svg, drawn by
-- Tools/InfoPictures at the size shown here) and below that its text, which wraps in the space left.
local TOPIC_PANEL_WIDTH, TOPIC_PANEL_HEIGHT = 760, 500
local DIAGRAM_WIDTH, DIAGRAM_HEIGHT, DIAGRAM_Y = 480, 240, 76
local imageLabels, imageChildren = {}, { { name = "bg", symbol = P(TOPIC_PANEL_WIDTH, TOPIC_PANEL_HEIGHT) } }
local frameCount = 0
for _, group in ipairs({ TOPICS.general, TOPICS.tileActions }) do
    for _, topic in ipairs(group) do
        frameCount = frameCount + 1
        imageLabels[topic[2]] = frameCount
        imageChildren[#imageChildren + 1] = { name = "picture", symbol = artSymbol("howto" .. topic[2]),
                                              x = (TOPIC_PANEL_WIDTH - DIAGRAM_WIDTH) / 2, y = DIAGRAM_Y,
                                              from = frameCount, to = frameCount }
        local heading = text("txtHeading", 40, 24, 680, 28, ORANGE, "left", "$TitleFont", topic[3])
        heading.from, heading.to = frameCount, frameCount
        imageChildren[#imageChildren + 1] = heading
    end
end
imageChildren[#imageChildren + 1] = text("txtHowToPlay", 40, DIAGRAM_Y + DIAGRAM_HEIGHT + 20, 680, 19, WHITE, "left",
                                         "$NormalFont")
movie.symbol("TopicImages", { frames = frameCount, playing = false, labels = imageLabels, children = imageChildren })
on("HowToPlay", nil, {
    screenTitle("HowToPlay", L("Menu_HowToPlay", "How to play")),
    button("btnGeneral", 340, 260, 280, 120, 24, L("Menu_TopicsGeneral", "The game")),
    button("btnTileActions", 660, 260, 280, 120, 24, L("Menu_TopicsTileActions", "Tile actions")),
    { name = "frmGeneral", symbol = "TopicsGeneral", x = 56, y = 116, visible = false },
    { name = "frmTileActions", symbol = "TopicsTileActions", x = 56, y = 116, visible = false },
    { name = "frmImages", symbol = "TopicImages", x = 420, y = 112, visible = false },
})

-- The tutorial's ten lessons.
local LESSONS = {
    { "btnIntroduction", L("Menu_LessonIntroduction", "A walk in the park") },
    { "btnMoveWalker", L("Menu_LessonMoveWalker", "Time for action") },
    { "btnBuildHarvester", L("Menu_LessonBuildHarvester", "Money versus land") },
    { "btnSelfDestruct", L("Menu_LessonSelfDestruct", "Tactical sacrifice") },
    { "btnBuildArmory", L("Menu_LessonBuildArmory", "More is more") },
    { "btnBuildWalker", L("Menu_LessonBuildWalker", "Reinforcements") },
    { "btnFireCannon", L("Menu_LessonFireCannon", "Fire the cannon") },
    { "btnBuildCannon", L("Menu_LessonBuildCannon", "Build a cannon") },
    { "btnBuildAmmo", L("Menu_LessonBuildAmmo", "Build shells") },
    { "btnBuildCarrier", L("Menu_LessonBuildCarrier", "Build a carrier") },
}
local tutorialChildren = { screenTitle("Tutorial", L("Menu_Tutorial", "Tutorial")), panel(208, 112, 864, 500) }
for index, lesson in ipairs(LESSONS) do
    local column, row = (index - 1) // 5, (index - 1) % 5
    tutorialChildren[#tutorialChildren + 1] = button(lesson[1], 240 + column * 416, 136 + row * 92, 384, 72, 20,
                                                     lesson[2], { key = "n" .. index, children = {
        text("txtNumber", 16, 22, 40, 24, ORANGE, "left", "$TitleFont", "$" .. index) } }, 56)
end
on("Tutorial", nil, tutorialChildren)

-- Scoreboards: four boards, everyone or friends, ten lines a page.
local lineChildren = {
    { name = "bg", symbol = sliced("strip", 760, 38, 12), to = 1 },
    { name = "bgOwn", symbol = sliced("ring", 760, 38, 12), from = 2 },
    text("txtRank", 16, 8, 80, 19, WHITE, "right", "$TitleFont"),
    text("txtOnlineID", 120, 8, 360, 19, WHITE),
    text("txtSkillpoints", 480, 8, 130, 19, WHITE, "right", "$TitleFont"),
    text("txtPlayed", 620, 8, 120, 19, SOFT, "right"),
}
movie.symbol("ScoreLine", { frames = 2, playing = false,
                            labels = { NotHighlightedNotSelected = 1, HighlightedNotSelected = 2 },
                            children = lineChildren })
local boardChildren = {
    screenTitle("Scoreboards", L("Menu_Scoreboards", "Scoreboards")),
    button("btnGlobal", 48, 112, 200, 46, 19, L("Menu_BoardOverall", "Overall")),
    button("btn2Player", 48, 166, 200, 46, 19, L("Menu_Board2Players", "Two players")),
    button("btn3Player", 48, 220, 200, 46, 19, L("Menu_Board3Players", "Three players")),
    button("btn4Player", 48, 274, 200, 46, 19, L("Menu_Board4Players", "Four players")),
    button("btnAll", 48, 360, 200, 46, 19, L("Menu_BoardEveryone", "Everyone")),
    button("btnFriends", 48, 414, 200, 46, 19, L("Menu_BoardFriends", "Friends")),
    text("lblRank", 296, 112, 96, 17, MUTED, "right", "$NormalFont", L("Menu_Rank", "Rank")),
    text("lblName", 400, 112, 300, 17, MUTED, "left", "$NormalFont", L("Menu_Name", "Name")),
    text("lblPoints", 760, 112, 130, 17, MUTED, "right", "$NormalFont", L("Menu_Rating", "Rating")),
    text("lblPlayed", 900, 112, 120, 17, MUTED, "right", "$NormalFont", L("Menu_Played", "Matches")),
    button("ScrollUp", 1088, 140, 48, 44, 22, "$^"),
    button("ScrollDown", 1088, 552, 48, 44, 22, "$v"),
}
for line = 1, 10 do
    boardChildren[#boardChildren + 1] = { name = "lblScoreLine" .. line, symbol = "ScoreLine", x = 280,
                                          y = 140 + (line - 1) * 46 }
end
on("Scoreboards", nil, boardChildren)

-- My progress and its three pages.
on("MyProgress", nil, {
    screenTitle("MyProgress", L("Menu_MyProgress", "My progress")),
    panel(440, 160, 400, 280),
    button("btnTitleProgress", 472, 192, 336, 56, 22, L("Menu_Titles", "Titles")),
    button("btnTrophyProgress", 472, 268, 336, 56, 22, L("Menu_Trophies", "Trophies")),
    button("btnScoreboards", 472, 344, 336, 56, 22, L("Menu_Scoreboards", "Scoreboards")),
})
local TITLES = { "General", "Colonel", "Major", "Captain", "Lieutenant", "Sergeant", "Corporal", "Private", "Champion",
                 "Hero", "President", "Minister", "Tyrant", "Dictator", "Admiral", "Baron", "Chief", "Emperor",
                 "Explorer", "Navigator", "Traveler", "Recruit", "Crusader", "Medalist", "Veteran" }
-- Each title's button carries the mark of its group: the leaderboards (0-13), the campaign (14-17
-- and the winning streak, 22), the maps (18-20), the tutorial (21) and the collector's (23, 24).
local function titleGroup(index)
    local id = index - 1
    if id <= 13 then return "Leaderboard" end
    if id <= 17 or id == 22 then return "Campaign" end
    if id <= 20 then return "Maps" end
    if id == 21 then return "Tutorial" end
    return "Collector"
end
local titleChildren = { screenTitle("TitleProgress", L("Menu_Titles", "Titles")) }
for index, title in ipairs(TITLES) do
    local column, row = (index - 1) % 5, (index - 1) // 5
    local group = titleGroup(index)
    local mark = { key = group, children = { { name = "mark", symbol = artSymbol("rank" .. group), x = 6, y = 24,
                                                 scale = 0.9 } } }
    titleChildren[#titleChildren + 1] = button("btn" .. title, 72 + column * 232, 124 + row * 96, 216, 80, 20,
                                               "Title_" .. title, mark, 42)
end
on("TitleProgress", nil, titleChildren)
local iconChildren = {}
-- Frames 1-12: the pictogram of trophy 0-11; frame 13: the lock of one not won yet.
for trophy = 1, 12 do
    iconChildren[#iconChildren + 1] = { name = "picture", symbol = artSymbol("trophy" .. (trophy - 1)), x = 2,
                                        y = 2, scale = 1.1, from = trophy, to = trophy }
end
iconChildren[#iconChildren + 1] = { name = "lock", symbol = artSymbol("lock"), x = 6, y = 6, scale = 1, from = 13 }
movie.symbol("TrophyIcon", { frames = 13, playing = false, children = iconChildren })
local trophyChildren = { screenTitle("TrophyProgress", L("Menu_Trophies", "Trophies")) }
for trophy = 0, 11 do
    local column, row = trophy % 3, trophy // 3
    local number = string.format("%02d", trophy)
    local x, y = 64 + column * 392, 124 + row * 124
    trophyChildren[#trophyChildren + 1] = button("btnAchievement" .. number, x, y, 376, 108, 19, "", nil, 72)
    trophyChildren[#trophyChildren + 1] = { name = "iconAchievement" .. number, symbol = "TrophyIcon", x = x + 14,
                                            y = y + 28 }
end
on("TrophyProgress", nil, trophyChildren)

-- On every frame with a title: the info bar. On every frame: the dialog, above everything.
on("MainMenu", "TrophyProgress", { { name = "frmInfoBar", symbol = "InfoBar" } })
on("Empty", "TrophyProgress", { { name = "frmLargeCustomDialog", symbol = "LargeDialog", visible = false } })

local labels = {}
for index, name in ipairs(FRAMES) do
    labels[name] = index
end
movie.root({
    width = STAGE_W, height = STAGE_H, rate = 30, frames = #FRAMES, labels = labels, playing = false,
    children = rootChildren,
})

-- The game calls it after a page changes; every caption is a label, shown in the current language
-- at each draw, so there is nothing to redo.
function UpdateLocalization() end
