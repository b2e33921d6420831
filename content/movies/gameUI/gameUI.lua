-- The match HUD: player panels, turn timer, the action frame, per-tile labels, the three
-- indicators, popups, dialogs, pause and the tutorial's parts. The game calls the functions
-- below; everything else here is layout. The board's centre stays clear: panels hug the edges of
-- the visible frame, which SetViewPort tells the movie.

local WHITE, SOFT, ORANGE, SKY = 0xF2F5F7, 0xC9D4DC, 0xE69F00, 0x56B4E9
local MAX_TILES = 122
local ITEM_COUNT = 10
local ITEM_STEP = 76

local function text(name, x, y, width, size, colour, align, font, value)
    return { name = name, text = value or "", x = x, y = y, width = width, size = size, colour = colour or WHITE,
             align = align or "left", font = font or "$NormalFont" }
end

local function art(symbol, asset, width, height, slice, x, y)
    movie.symbol(symbol, { shapes = { { asset = asset, width = width, height = height, slice = slice, x = x or 0,
                                        y = y or 0 } } })
end

-- Shapes drawn as symbols of their own, placed as children.
-- Panels at the sizes they are drawn, so their borders keep one width.
local panels = {}
local function P(width, height, asset)
    asset = asset or "panel"
    local name = asset .. "_" .. width .. "x" .. height
    if not panels[name] then
        panels[name] = true
        movie.symbol(name, { shapes = { { asset = asset, width = width, height = height, slice = 16 } } })
    end
    return name
end
art("Dim", "dim", 16, 16, 0)
for _, name in ipairs({ "soldier", "shell", "coin", "carrier", "harvest", "turnMark", "localMark", "pipRing",
                        "attack", "crown", "sinking", "pause", "hourglass", "layers", "warning", "fail", "tick",
                        "info", "itemOn", "itemOff", "itemMode", "itemHover", "itemSlash", "labelFriend", "labelFoe",
                        "labelSource", "disc" }) do
    movie.symbol("Art_" .. name, { shapes = { name } })
end

-- A faction's emblem: frame = faction + 1; frame 5 shows none.
local emblemChildren = {}
for faction = 0, 3 do
    movie.symbol("Emblem" .. faction, { shapes = { "emblem" .. faction } })
    emblemChildren[#emblemChildren + 1] = { name = "e" .. faction, symbol = "Emblem" .. faction,
                                            from = faction + 1, to = faction + 1 }
end
movie.symbol("Emblem", { frames = 5, playing = false, children = emblemChildren })

-- Wide buttons, as in the menus: NotSet, Set, Unavailable.
local function wideButton(symbol, width, height, size, caption)
    movie.symbol(symbol .. "Face", { shapes = { { asset = "button", width = width, height = height, slice = 12 } } })
    movie.symbol(symbol .. "FaceSet", { shapes = { { asset = "buttonSet", width = width, height = height, slice = 12 } } })
    movie.symbol(symbol .. "FaceOff", { shapes = { { asset = "buttonUnavailable", width = width, height = height,
                                                     slice = 12 } } })
    movie.symbol(symbol, {
        frames = 3, playing = false, button = true, labels = { NotSet = 1, Set = 2, Unavailable = 3 },
        children = {
            { name = "face", symbol = symbol .. "Face", to = 1 },
            { name = "faceSet", symbol = symbol .. "FaceSet", from = 2, to = 2 },
            { name = "faceOff", symbol = symbol .. "FaceOff", from = 3 },
            text("txt", 0, (height - size * 1.25) / 2, width, size, WHITE, "center", "$TitleFont", caption),
        },
    })
end
wideButton("EndTurnButton", 200, 52, 22, "Label_EndTurn")
wideButton("PopupButton", 200, 48, 20, "")
wideButton("ContinueButton", 200, 48, 20, "Button_Continue")
movie.symbol("GeneralMenu", { children = { { name = "btnEndTurn", symbol = "EndTurnButton" } } })

-- Round amount buttons: NotSet can be used, Unavailable cannot.
for _, kind in ipairs({ "minus", "plus" }) do
    movie.symbol("Art_" .. kind .. "On", { shapes = { kind .. "On" } })
    movie.symbol("Art_" .. kind .. "Off", { shapes = { kind .. "Off" } })
    movie.symbol("Amount_" .. kind, {
        frames = 2, playing = false, button = true, labels = { NotSet = 1, Set = 1, Unavailable = 2 },
        children = {
            { name = "on", symbol = "Art_" .. kind .. "On", to = 1 },
            { name = "off", symbol = "Art_" .. kind .. "Off", from = 2 },
        },
    })
end

---------------------------------------------------------------------------------------------------
-- Per-tile labels: soldiers (s<i>), shells (c<i>) and harvest pops (h<i>), centred on their point.
-- A label is about a tile wide and a third as high at the default camera (tiles are some 50 px
-- across at 1280x720), so the tile and its buildings stay in sight; "16/16" still fits.

movie.symbol("SoldierInfo", { children = {
    { name = "friend", symbol = "Art_labelFriend", x = -25, y = -9 },
    { name = "foe", symbol = "Art_labelFoe", x = -25, y = -9, visible = false },
    { name = "source", symbol = "Art_labelSource", x = -28, y = -12, visible = false },
    { name = "icon", symbol = "Art_soldier", x = -21, y = -6, scale = 0.375 },
    text("txt", -10, -8, 33, 13, WHITE, "center", "$TileInfoFont", "0"),
} })
movie.symbol("ShellInfo", { children = {
    { name = "friend", symbol = "Art_labelFriend", x = -25, y = -9 },
    { name = "foe", symbol = "Art_labelFoe", x = -25, y = -9, visible = false },
    { name = "icon", symbol = "Art_shell", x = -21, y = -6, scale = 0.375 },
    text("txt", -10, -8, 33, 13, WHITE, "center", "$TileInfoFont", "0"),
} })
-- The harvest pop rises and fades over half a second.
local harvestScripts = {}
for frame = 1, 15 do
    harvestScripts[frame] = function(clip)
        clip.pop._y = -20 - frame * 3
        clip.pop._alpha = frame < 10 and 100 or (15 - frame) * 20
        if frame == 15 then
            clip.stop()
            clip._visible = false
        end
    end
end
movie.symbol("HarvestInfo", { frames = 15, playing = false, scripts = harvestScripts, children = {
    { name = "pop", symbol = "Art_harvest", x = -20, y = -20 },
} })

local layerChildren = {}
for i = 0, MAX_TILES - 1 do
    layerChildren[#layerChildren + 1] = { name = "h" .. i, symbol = "HarvestInfo", visible = false }
end
for i = 0, MAX_TILES - 1 do
    layerChildren[#layerChildren + 1] = { name = "c" .. i, symbol = "ShellInfo", visible = false }
end
for i = 0, MAX_TILES - 1 do
    layerChildren[#layerChildren + 1] = { name = "s" .. i, symbol = "SoldierInfo", visible = false }
end
movie.symbol("TileInfoLayer", { children = layerChildren })

---------------------------------------------------------------------------------------------------
-- Indicators. A click on the tile an indicator belongs to must reach the board, and a click over the
-- interface never does: every indicator stands wholly above its point (the move and soldier
-- indicators the tile's back rim, the shell indicator the shell count on the tile's back half, clear of it).

movie.symbol("MoveIndicator", { children = {
    { name = "bg", symbol = P(184, 60), x = -92, y = -64 },
    { name = "icon", symbol = "Art_soldier", x = -26, y = -50 },
    { name = "attack", symbol = "Art_attack", x = -26, y = -50, visible = false },
    { name = "repelled", symbol = "Art_warning", x = -34, y = -62, scale = 0.5, visible = false },
    text("txtAmount", -6, -50, 44, 26, WHITE, "center", "$TitleFont", "0"),
    { name = "btnMoveAmountDecrease", symbol = "Amount_minus", x = -86, y = -54 },
    { name = "btnMoveAmountIncrease", symbol = "Amount_plus", x = 46, y = -54 },
} })
movie.symbol("BuildIndicator", { children = {
    { name = "bg", symbol = P(100, 48), x = -50, y = -52 },
    text("txtAmount", -44, -42, 48, 22, WHITE, "right", "$TitleFont", "+0"),
    { name = "icon", symbol = "Art_soldier", x = 8, y = -44 },
} })
movie.symbol("AmmoIndicator", { children = {
    { name = "bg", symbol = P(100, 48), x = -50, y = -58 },
    text("txtAmount", -44, -48, 48, 22, WHITE, "right", "$TitleFont", "+0"),
    { name = "icon", symbol = "Art_shell", x = 8, y = -50 },
} })

-- The tutorial's pointer: frame = state + 1 (1 normal, 2 urgent).
movie.symbol("Art_arrow", { shapes = { "arrow" } })
movie.symbol("Art_arrowAlert", { shapes = { "arrowAlert" } })
movie.symbol("Arrow", { frames = 2, playing = false, children = {
    { name = "a", symbol = "Art_arrow", x = -24, y = -56, to = 1 },
    { name = "b", symbol = "Art_arrowAlert", x = -24, y = -56, from = 2 },
} })

---------------------------------------------------------------------------------------------------
-- Player panels.

movie.symbol("PlayerPanel", { button = true, children = {
    { name = "bg", symbol = P(280, 80) },
    { name = "bgTurn", symbol = P(280, 80, "panelTurn"), visible = false },
    { name = "turnMark", symbol = "Art_turnMark", x = -22, y = 22, visible = false },
    { name = "emblem", symbol = "Emblem", x = 10, y = 14 },
    { name = "localMark", symbol = "Art_localMark", x = 250, y = 8, visible = false },
    text("txtName", 58, 8, 190, 20, WHITE, "left", "$TitleFont"),
    text("txtTitle", 58, 32, 190, 16, SOFT),
    { name = "coin", symbol = "Art_coin", x = 58, y = 56, scale = 0.6 },
    text("txtMoney", 82, 54, 80, 18, WHITE),
    { name = "carrier", symbol = "Art_carrier", x = 170, y = 55, scale = 0.65 },
    text("txtTaxis", 194, 54, 70, 18, WHITE),
} })

---------------------------------------------------------------------------------------------------
-- Timer disc, income and the turn order.

local pipChildren = {
    { name = "bg", symbol = "Art_disc" },
    text("txtTime", 0, 34, 128, 40, WHITE, "center", "$TitleFont", "--"),
    { name = "coin", symbol = "Art_coin", x = 34, y = 84, scale = 0.6 },
    text("txtIncome", 56, 82, 60, 18, 0xFFD27A, "left", "$TitleFont", "+0"),
}
for slot = 0, 3 do
    pipChildren[#pipChildren + 1] = { name = "ring" .. slot, symbol = "Art_pipRing", x = -8 + slot * 40, y = 134,
                                      visible = false }
    pipChildren[#pipChildren + 1] = { name = "pip" .. slot, symbol = "Emblem", x = -6 + slot * 40, y = 136,
                                      scale = 0.8, visible = false }
end
movie.symbol("TimerDisc", { children = pipChildren })

---------------------------------------------------------------------------------------------------
-- The action frame: ten items (the build-menu actions in their order), the reason line above.

local ITEM_ICONS = { "iconSelfDestruct", "iconHarvester", "iconAmmo", "iconCannon", "iconWalker", "iconBarracks",
                     "iconCarrier", "iconMove", "iconShoot", "iconRange" }
local ITEM_BUTTONS = { "btnSelfDestruct", "btnHarvester", "btnAmmo", "btnCannon", "btnWalker", "btnBarracks",
                       "btnTaxi", "btnMove", "btnShoot", "btnRangeView" }
-- Shown left to right: moving and shooting first, then building, the power harvest last.
local ITEM_ORDER = { 7, 8, 9, 1, 5, 4, 3, 2, 6, 0 }
local frameChildren = {
}
for item = 0, ITEM_COUNT - 1 do
    movie.symbol("Art_" .. ITEM_ICONS[item + 1], { shapes = { ITEM_ICONS[item + 1] } })
    movie.symbol("ActionItem" .. item, { button = true, children = {
        { name = "on", symbol = "Art_itemOn" },
        { name = "off", symbol = "Art_itemOff", visible = false },
        { name = "icon", symbol = "Art_" .. ITEM_ICONS[item + 1], x = 12, y = 12 },
        { name = "slash", symbol = "Art_itemSlash", visible = false },
        { name = "hover", symbol = "Art_itemHover", visible = false },
        { name = "mode", symbol = "Art_itemMode", x = -4, y = -4, visible = false },
    } })
end
for position, item in ipairs(ITEM_ORDER) do
    frameChildren[#frameChildren + 1] = { name = ITEM_BUTTONS[item + 1], symbol = "ActionItem" .. item,
                                          x = 18 + (position - 1) * ITEM_STEP, y = 16 }
end
frameChildren[#frameChildren + 1] = { name = "shade", symbol = "Dim", visible = false }
local FRAME_WIDTH = 36 + ITEM_COUNT * ITEM_STEP - 12
table.insert(frameChildren, 1, { name = "bg", symbol = P(FRAME_WIDTH, 96) })
movie.symbol("ReasonStrip", { shapes = { { asset = "strip", width = FRAME_WIDTH, height = 40, slice = 12 } } })
table.insert(frameChildren, 2, { name = "reasonBg", symbol = "ReasonStrip", y = -48, visible = false })
table.insert(frameChildren, 3, text("txtReason", 16, -40, FRAME_WIDTH - 32, 19, 0xFFD27A, "center"))
movie.symbol("ActionFrame", { children = frameChildren, scripts = { [1] = function(frame)
    -- The frame's own functions, called by path ("_root.actionFrame.SetHighlight").
    local state = { active = {}, highlight = nil, label = "", mode = nil }
    local function item(index)
        local name = type(index) == "number" and ITEM_BUTTONS[index + 1] or nil
        return name and frame[name] or nil
    end
    -- The highlight is kept while the frame is shaded: the game sends it again only when it changes.
    local function showHighlight()
        local on = not frame.shade._visible
        if state.highlight ~= nil then
            item(state.highlight).hover._visible = on
        end
        local shown = on and state.label ~= ""
        frame.txtReason._visible = shown
        frame.reasonBg._visible = shown
    end
    frame.SetItemActivity = function(index, active)
        local clip = item(index)
        if clip then
            state.active[index] = active and true or false
            clip.on._visible = active and true or false
            clip.off._visible = not active
            clip.slash._visible = not active
            clip.icon._alpha = active and 100 or 35
        end
    end
    frame.SetHighlight = function(index, label)
        if state.highlight ~= nil and item(state.highlight) then
            item(state.highlight).hover._visible = false
        end
        state.highlight = item(index) and index or nil
        state.label = type(label) == "string" and label or ""
        frame.txtReason.text = state.label
        showHighlight()
    end
    frame.SetCurrentModeHighlight = function(index)
        if state.mode ~= nil and item(state.mode) then
            item(state.mode).mode._visible = false
        end
        state.mode = item(index) and index or nil
        if state.mode ~= nil then
            item(index).mode._visible = true
        end
    end
    frame.SetVisibility = function(visible)
        frame._visible = visible and true or false
    end
    -- Outside the player's own turn the items stay in view, shaded.
    frame.shade._xscale = FRAME_WIDTH / 16 * 100
    frame.shade._yscale = 96 / 16 * 100
    frame.Activate = function()
        frame.shade._visible = false
        showHighlight()
    end
    frame.Deactivate = function()
        frame.shade._visible = true
        showHighlight()
    end
    frame.Update = function()
        -- The game refreshes the items through the calls above; nothing is cached here to redo.
    end
    frame.GetItemPosition = function(index)
        local clip = item(index)
        if clip == nil then
            return nil
        end
        return frame._x + clip._x + 32, frame._y + clip._y
    end
    frame.txtReason._visible = false
end } })

---------------------------------------------------------------------------------------------------
-- Popups and dialogs.

movie.symbol("VictoryPopup", { children = {
    { name = "bg", symbol = P(560, 236, "panelSolid") },
    { name = "crown", symbol = "Art_crown", x = 232, y = 20 },
    text("txtHeading", 0, 90, 560, 34, ORANGE, "center", "$TitleFont", "Label_Winner"),
    { name = "emblem", symbol = "Emblem", x = 40, y = 150, scale = 1.6 },
    text("txtName", 120, 146, 400, 28, WHITE, "left", "$TitleFont"),
    text("txtTitle", 120, 184, 400, 18, SOFT),
} })
-- The game hands over the bonus once the popup has closed: the popup then opens again with the
-- bonus row for a few seconds and closes itself.
movie.symbol("BonusTimer", { frames = 120, playing = false, scripts = { [120] = function(clip)
    clip.stop()
    clip._parent._visible = false
end } })
movie.symbol("EliminationPopup", { children = {
    { name = "timer", symbol = "BonusTimer" },
    { name = "bg", symbol = P(560, 220, "panelSolid") },
    { name = "bgBonus", symbol = P(560, 262, "panelSolid"), visible = false },
    { name = "sinking", symbol = "Art_sinking", x = 232, y = 18 },
    text("txtElimination", 0, 88, 560, 30, 0xFF9A66, "center", "$TitleFont"),
    { name = "emblem", symbol = "Emblem", x = 40, y = 138, scale = 1.6 },
    text("txtName", 120, 134, 400, 28, WHITE, "left", "$TitleFont"),
    text("txtTitle", 120, 172, 400, 18, SOFT),
    { name = "bonus", symbol = "EliminationBonus", x = 70, y = 214, visible = false },
} })
movie.symbol("EliminationBonus", { children = {
    { name = "tileIcon", symbol = "Art_layers", x = 0, y = 0, scale = 0.8 },
    text("txtTiles", 36, 4, 90, 20, WHITE, "left", "$TitleFont", "+0"),
    { name = "coin", symbol = "Art_coin", x = 140, y = 2 },
    text("txtCredits", 178, 4, 90, 20, WHITE, "left", "$TitleFont", "+0"),
    { name = "carrier", symbol = "Art_carrier", x = 290, y = 2 },
    text("txtCarriers", 328, 4, 90, 20, WHITE, "left", "$TitleFont", "+0"),
} })
movie.symbol("EndTurnDialog", { children = {
    { name = "bg", symbol = P(320, 56, "panelSolid") },
    { name = "icon", symbol = "Art_hourglass", x = 16, y = 12 },
    text("txt", 56, 14, 240, 20, WHITE, "left", "$TitleFont", "Label_EndingTurn"),
} })
movie.symbol("ErrorDialog", { children = {
    { name = "bg", symbol = P(560, 140, "panelSolid") },
    { name = "icon", symbol = "Art_warning", x = 20, y = 20 },
    text("txtErrorMessage", 84, 28, 440, 20, WHITE, "left", "$NormalFont"),
} })
movie.symbol("PausePanel", { children = {
    { name = "dim", symbol = "Dim" },
    { name = "icon", symbol = "Art_pause", x = 608, y = 300 },
    text("txt", 440, 372, 400, 32, WHITE, "center", "$TitleFont", "Label_Paused"),
} })
movie.symbol("TileHeightIndicator", { children = {
    { name = "bg", symbol = P(60, 56) },
    { name = "icon", symbol = "Art_layers", x = 10, y = 8 },
} })
movie.symbol("FrameRate", { children = {
    text("txt", 0, 0, 200, 16, SOFT, "right", "$NormalFont"),
} })

---------------------------------------------------------------------------------------------------
-- Tutorial parts. Each plays from "Start"; its contents slide in over the first frames.

local function slideIn(frames, distance)
    local scripts = {}
    for frame = 1, frames do
        scripts[frame] = function(clip)
            local t = frame / frames
            clip.contents._x = distance * (1 - t) * (1 - t)
            clip.contents._alpha = 100 * t
            if frame == frames then
                clip.stop()
            end
        end
    end
    return scripts
end

movie.symbol("TutorialPanelContents", { children = {
    { name = "bg", symbol = P(320, 84) },
    -- Tall enough for three steps, the last of two lines.
    { name = "howToPanel", symbol = P(320, 144), y = 90 },
    { name = "icon", symbol = "Art_info", x = 14, y = 14, scale = 0.75 },
    text("txtTask", 56, 14, 250, 18, WHITE, "left", "$TitleFont"),
    text("txtHowToTitle", 16, 104, 290, 17, ORANGE, "left", "$TitleFont"),
    text("txtHowToSteps", 16, 132, 290, 16, SOFT, "left", "$NormalFont"),
} })
movie.symbol("TutorialPanel", { frames = 8, playing = false, labels = { Start = 1 }, scripts = slideIn(8, -60),
                                children = { { name = "contents", symbol = "TutorialPanelContents" } } })

movie.symbol("TaskResultContents", { children = {
    { name = "bg", symbol = P(320, 56) },
    { name = "icon", symbol = "Art_tick", x = 12, y = 8, scale = 0.75 },
    text("txt", 56, 14, 240, 19, WHITE, "left", "$TitleFont"),
} })
local taskScripts = slideIn(8, 60)
for frame = 9, 16 do
    taskScripts[frame] = taskScripts[frame - 8]
end
movie.symbol("TaskResult", { frames = 16, playing = false, labels = { Start = 1, Repeat = 9 }, scripts = taskScripts,
                             children = { { name = "contents", symbol = "TaskResultContents" } } })
movie.symbol("TutorialButtons", { children = {
    { name = "taskResult", symbol = "TaskResult", x = 0, y = 0 },
} })

-- The information popup has a frame for each step of the lessons, labelled with the step's key;
-- a lesson's own steps are headed by the lesson's name. Each step shows its picture
-- (pictures/info<Key>.svg, drawn by Tools/InfoPictures) and, beside it, its text ("Tutorial_<Key>").
local INFO_KEYS = { "WelcomeToVellmoor", "FirstSteps", "HarvestingTheLand", "HighPacedTurnBased", "HigherGrounds",
                    "TheUltimateGoal", "ConqueringTheWorld", "Completed1", "WalkInThePark", "TimeForAction",
                    "ALeapOfFaith", "MoneyVersusLand", "UndermineTheEnemy", "TacticalSacrifice", "MoreIsMore",
                    "Reinforcements", "FireCannon", "BuildCannon", "BuildAmmo", "BuildCarrier" }
local LESSON_KEYS = { WalkInThePark = true, TimeForAction = true, ALeapOfFaith = true, MoneyVersusLand = true,
                      UndermineTheEnemy = true, TacticalSacrifice = true, MoreIsMore = true, Reinforcements = true,
                      FireCannon = true, BuildCannon = true, BuildAmmo = true, BuildCarrier = true }
-- The steps between a lesson's own: headed by the lesson they belong to, the welcome by the intro's
-- description and the last page by the completion banner's words.
local STEP_HEADINGS = { WelcomeToVellmoor = "Desc_TutorialIntro", HigherGrounds = "Level_TutorialWalkInThePark",
                        TheUltimateGoal = "Level_TutorialWalkInThePark",
                        HighPacedTurnBased = "Level_TutorialWalkInThePark",
                        FirstSteps = "Level_TutorialTimeForAction", ConqueringTheWorld = "Level_TutorialTimeForAction",
                        HarvestingTheLand = "Level_TutorialMoneyVersusLand", Completed1 = "Label_LessonComplete" }
-- The picture and the text share the row between the heading and the button; the text wraps in its
-- column and must end above the button.
local INFO_WIDTH, INFO_HEIGHT = 560, 324
local PICTURE_X, PICTURE_Y = 20, 76
local TEXT_X, TEXT_WIDTH = 276, 264
local infoLabels = { Empty = 1 }
-- Its button closes it and lets the lesson go on.
local infoChildren = {
    { name = "bg", symbol = P(INFO_WIDTH, INFO_HEIGHT, "panelSolid"), from = 2 },
    { name = "icon", symbol = "Art_info", x = 20, y = 16, from = 2 },
    { name = "btnContinue", symbol = "ContinueButton", x = (INFO_WIDTH - 200) / 2, y = INFO_HEIGHT - 68, from = 2 },
}
for position, key in ipairs(INFO_KEYS) do
    local frame = position + 1
    infoLabels[key] = frame
    local heading = LESSON_KEYS[key] and ("Level_Tutorial" .. key) or STEP_HEADINGS[key]
    movie.symbol("InfoPicture" .. key, { shapes = { "info" .. key } })
    for _, child in ipairs({
        text("txtHeading" .. position, 84, 26, 456, 22, WHITE, "left", "$TitleFont", heading),
        { name = "picture" .. position, symbol = "InfoPicture" .. key, x = PICTURE_X, y = PICTURE_Y },
        text("txtInfo" .. position, TEXT_X, PICTURE_Y - 4, TEXT_WIDTH, 16, SOFT, "left", "$NormalFont",
             "Tutorial_" .. key),
    }) do
        child.from, child.to = frame, frame
        infoChildren[#infoChildren + 1] = child
    end
end
movie.symbol("TutorialInfoPopup", { frames = #INFO_KEYS + 1, playing = false, labels = infoLabels,
                                    children = infoChildren })
movie.symbol("TutorialErrorPopup", { frames = 2, playing = false, labels = { Fail = 1, Warning = 2 }, children = {
    { name = "bg", symbol = P(540, 208, "panelSolid") },
    { name = "failIcon", symbol = "Art_fail", x = 20, y = 20, to = 1 },
    { name = "warningIcon", symbol = "Art_warning", x = 20, y = 20, from = 2 },
    text("txt", 84, 24, 420, 19, WHITE, "left", "$NormalFont"),
    { name = "btnCenter", symbol = "PopupButton", x = 170, y = 140 },
} })
movie.symbol("TutorialCompletedContents", { children = {
    { name = "bg", symbol = P(560, 130, "panelSolid") },
    { name = "icon", symbol = "Art_tick", x = 256, y = 18 },
    text("txt", 0, 76, 560, 30, ORANGE, "center", "$TitleFont", "Label_LessonComplete"),
} })
movie.symbol("TutorialCompleted", { frames = 8, playing = false, labels = { Start = 1 }, scripts = slideIn(8, 0),
                                    children = { { name = "contents", symbol = "TutorialCompletedContents" } } })

---------------------------------------------------------------------------------------------------
-- The stage.

local rootChildren = {
    { name = "tileInfo", symbol = "TileInfoLayer" },
    { name = "buildWalkerIndicator", symbol = "BuildIndicator", visible = false },
    { name = "buildAmmoIndicator", symbol = "AmmoIndicator", visible = false },
    { name = "moveIndicator", symbol = "MoveIndicator", visible = false },
    { name = "tileHeightIndicator", symbol = "TileHeightIndicator", visible = false },
}
for index = 0, 3 do
    rootChildren[#rootChildren + 1] = { name = "PlayerPanelInstance" .. index, symbol = "PlayerPanel",
                                        visible = false }
end
for _, child in ipairs({
    { name = "timerDisc", symbol = "TimerDisc" },
    { name = "generalMenu", symbol = "GeneralMenu" },
    { name = "actionFrame", symbol = "ActionFrame" },
    { name = "framerate", symbol = "FrameRate", visible = false },
    { name = "tutorialPanel", symbol = "TutorialPanel", visible = false },
    { name = "tutorialButtons", symbol = "TutorialButtons", visible = false },
    { name = "arrow", symbol = "Arrow", visible = false },
    { name = "menuArrow", symbol = "Arrow", visible = false },
    -- Pause dims the HUD below it; dialogs and popups stay bright above it.
    { name = "pausePanel", symbol = "PausePanel", visible = false },
    { name = "endTurnDialog", symbol = "EndTurnDialog", visible = false },
    { name = "victoryPopup", symbol = "VictoryPopup", visible = false },
    { name = "eliminationPopup", symbol = "EliminationPopup", visible = false },
    { name = "errorDialog", symbol = "ErrorDialog", visible = false },
    -- Shown while the match is paused for it: above the pause's dim, or it would cover the button.
    { name = "tutorialInfoPopup", symbol = "TutorialInfoPopup", visible = false },
    { name = "tutorialErrorPopup", symbol = "TutorialErrorPopup", visible = false },
    { name = "tutorialCompleted", symbol = "TutorialCompleted", visible = false },
}) do
    rootChildren[#rootChildren + 1] = child
end

movie.root({ width = 1280, height = 720, rate = 30, frames = 1, playing = false, children = rootChildren })

---------------------------------------------------------------------------------------------------
-- State kept by the script.

local hud = {
    view = { left = 0, top = 0, right = 1280, bottom = 720 },
    tileCount = 0,
    tiles = {},         -- per tile index: soldiers, shells, friend, active numbers, flags
    listed = {},        -- tile indices whose soldier label was placed by the last batch
    cannonsPlaced = {}, -- cannon labels placed since the last batch
    cannonsShown = {},
    source = -1,
    players = {},       -- per player index: faction, panel shown, removed
    order = {},         -- panel order, the local player first
    localPlayer = 0,
    current = -1,
    arrowItem = nil,
}

local function tileState(index)
    local tile = hud.tiles[index]
    if tile == nil then
        tile = { activeSoldiers = 0, totalSoldiers = 0, activeShells = 0, totalShells = 0, friend = true,
                 activeNumbers = false, info = true, cannonInfo = true, cannon = false }
        hud.tiles[index] = tile
    end
    return tile
end

-- Numbers arrive as doubles: an index is made a whole number before it names a clip.
local function tileIndex(index)
    index = math.tointeger(tonumber(index))
    if index ~= nil and index >= 0 and index < MAX_TILES then
        return index
    end
    return nil
end

-- A player's name or title is shown as it stands, never looked up as a label.
local function shown(value)
    return "$" .. (type(value) == "string" and value or "")
end

local function count(value)
    return string.format("%d", math.floor((tonumber(value) or 0) + 0.5))
end

local function refreshSoldierLabel(index)
    local clip = tileInfo["s" .. index]
    local tile = tileState(index)
    if tile.activeNumbers and tile.activeSoldiers ~= tile.totalSoldiers then
        clip.txt.text = "$" .. count(tile.activeSoldiers) .. "/" .. count(tile.totalSoldiers)
    else
        clip.txt.text = "$" .. count(tile.totalSoldiers)
    end
    clip.friend._visible = tile.friend
    clip.foe._visible = not tile.friend
    clip.source._visible = index == hud.source
end

local function refreshShellLabel(index)
    local clip = tileInfo["c" .. index]
    local tile = tileState(index)
    if tile.activeNumbers and tile.activeShells ~= tile.totalShells then
        clip.txt.text = "$" .. count(tile.activeShells) .. "/" .. count(tile.totalShells)
    else
        clip.txt.text = "$" .. count(tile.totalShells)
    end
    clip.friend._visible = tile.friend
    clip.foe._visible = not tile.friend
end

local function refreshTile(index)
    index = tileIndex(index)
    if index ~= nil then
        refreshSoldierLabel(index)
        refreshShellLabel(index)
    end
end

---------------------------------------------------------------------------------------------------
-- Layout against the visible frame.

local function layout()
    local v = hud.view
    local slot = 0
    for _, index in ipairs(hud.order) do
        local player = hud.players[index]
        local panel = _root["PlayerPanelInstance" .. index]
        if player and not player.removed then
            panel._x = v.left + 36
            panel._y = v.top + 14 + slot * 86
            slot = slot + 1
        end
    end
    timerDisc._x = v.right - 128 - 40
    timerDisc._y = v.top + 14
    generalMenu._x = v.right - 200 - 24
    generalMenu._y = v.top + 200
    framerate._x = v.right - 216
    framerate._y = v.bottom - 26
    local width = 36 + ITEM_COUNT * ITEM_STEP - 12
    actionFrame._x = (v.left + v.right - width) / 2
    actionFrame._y = v.bottom - 96 - 12
    tileHeightIndicator._x = v.left + 24
    tileHeightIndicator._y = v.bottom - 84
    tutorialPanel._x = v.left + 36
    tutorialPanel._y = v.top + 14 + math.max(slot, 1) * 86 + 10
    tutorialButtons._x = v.right - 340
    tutorialButtons._y = v.top + 270
    local centre = (v.left + v.right) / 2
    tutorialInfoPopup._x = centre - 280
    tutorialInfoPopup._y = v.top + 40
    victoryPopup._x = centre - 280
    victoryPopup._y = v.top + 60
    eliminationPopup._x = centre - 280
    eliminationPopup._y = v.top + 60
    endTurnDialog._x = centre - 160
    endTurnDialog._y = v.top + 14
    errorDialog._x = centre - 280
    errorDialog._y = v.top + 60
    tutorialErrorPopup._x = centre - 270
    tutorialErrorPopup._y = v.top + 60
    tutorialCompleted._x = centre - 280
    tutorialCompleted._y = v.top + 60
    pausePanel._x = v.left
    pausePanel._y = v.top
    -- The shade reaches past the frame, so its soft edge is never seen.
    pausePanel.dim._x, pausePanel.dim._y = -100, -100
    pausePanel.dim._xscale = (v.right - v.left + 200) / 16 * 100
    pausePanel.dim._yscale = (v.bottom - v.top + 200) / 16 * 100
    pausePanel.icon._x = (v.right - v.left) / 2 - 32
    pausePanel.icon._y = (v.bottom - v.top) / 2 - 60
    pausePanel.txt._x = (v.right - v.left) / 2 - 200
    pausePanel.txt._y = (v.bottom - v.top) / 2 + 12
    menuArrow._x = centre
    menuArrow._y = actionFrame._y - 4
    if hud.arrowItem ~= nil then
        PointArrowToBuildMenuItem(hud.arrowItem)
    end
end


---------------------------------------------------------------------------------------------------
-- Creation for a match.

-- The whole stage hides, so a hidden HUD neither draws nor takes the pointer, and every part keeps
-- the visibility the game gave it for when the HUD shows again.
function SetInterfaceVisibility(visible)
    _root._visible = visible and true or false
end

function SetViewPort(x, y, width, height)
    width, height = tonumber(width) or 0, tonumber(height) or 0
    if width > 0 and height > 0 then
        local scale = math.min(width / 1280, height / 720)
        local shownWidth, shownHeight = width / scale, height / scale
        hud.view = { left = (1280 - shownWidth) / 2, top = (720 - shownHeight) / 2,
                     right = (1280 + shownWidth) / 2, bottom = (720 + shownHeight) / 2 }
    end
    layout()
end

-- Called after the viewport changed, once SetViewPort has the new frame.
function UpdatePanelPositions()
    layout()
end

function InitTiles(tileCount)
    hud.tileCount = math.max(0, math.min(MAX_TILES, math.floor(tonumber(tileCount) or 0)))
    hud.tiles, hud.listed, hud.cannonsPlaced, hud.cannonsShown = {}, {}, {}, {}
    -- The labels lie over the tiles they count: a click on one is a click on the board.
    tileInfo.hitTestDisable = true
    for index = 0, MAX_TILES - 1 do
        tileInfo["s" .. index]._visible = false
        tileInfo["c" .. index]._visible = false
        tileInfo["h" .. index]._visible = false
        tileInfo["h" .. index].stop()
    end
end

function SetSourceTileID(index)
    local previous = hud.source
    hud.source = tileIndex(index) or -1
    refreshTile(previous)
    refreshTile(hud.source)
end

function SetTileProperties(index, activeSoldiers, totalSoldiers, activeShells, totalShells, hasCannon,
                           ownedAndStanding, ownedByLocal, ownedByCurrent)
    index = tileIndex(index)
    if index == nil then
        return
    end
    local tile = tileState(index)
    tile.activeSoldiers, tile.totalSoldiers = tonumber(activeSoldiers) or 0, tonumber(totalSoldiers) or 0
    tile.activeShells, tile.totalShells = tonumber(activeShells) or 0, tonumber(totalShells) or 0
    tile.cannon = hasCannon and true or false
    tile.standing = ownedAndStanding and true or false
    tile.friend = ownedByLocal and true or false
    tile.activeNumbers = ownedByCurrent and true or false
    refreshTile(index)
end

local function setTileNumber(field)
    return function(index, value)
        index = tileIndex(index)
        if index ~= nil then
            tileState(index)[field] = tonumber(value) or 0
            refreshTile(index)
        end
    end
end
SetNumActiveSoldiers = setTileNumber("activeSoldiers")
SetNumTotalSoldiers = setTileNumber("totalSoldiers")
SetNumActiveShells = setTileNumber("activeShells")
SetNumTotalShells = setTileNumber("totalShells")

function SetTileInfoVisibility(index, visible)
    index = tileIndex(index)
    if index ~= nil then
        tileState(index).info = visible and true or false
        tileInfo["s" .. index]._visible = (visible and hud.listed[index] and tileState(index).totalSoldiers > 0)
            and true or false
    end
end

function SetCannonInfoVisibility(index, visible)
    index = tileIndex(index)
    if index ~= nil then
        tileState(index).cannonInfo = visible and true or false
        tileInfo["c" .. index]._visible = (visible and hud.cannonsShown[index]) and true or false
    end
end

function ShowTileAsFriend(index, friend)
    index = tileIndex(index)
    if index ~= nil then
        tileState(index).friend = friend and true or false
        refreshTile(index)
    end
end

function ShowTileActiveNumbers(index, active)
    index = tileIndex(index)
    if index ~= nil then
        tileState(index).activeNumbers = active and true or false
        refreshTile(index)
    end
end

-- Each frame the game places every cannon label, then sends the soldier labels of all tiles in
-- one batch: a label not placed since the last batch has lost its soldiers or its cannon.
function SetSoldierInfoPositions(entries)
    local listed = {}
    local total = math.max(0, math.min(MAX_TILES, math.floor(tonumber(entries) or 0)))
    local indices, xs, ys = _root.tilesIndices, _root.tilePosX, _root.tilePosY
    if type(indices) ~= "table" or type(xs) ~= "table" or type(ys) ~= "table" then
        total = 0
    end
    for entry = 1, total do
        local index = tileIndex(indices[entry])
        local x, y = tonumber(xs[entry]), tonumber(ys[entry])
        if index ~= nil and x and y then
            local clip = tileInfo["s" .. index]
            local tile = tileState(index)
            clip._x, clip._y = x, y
            clip._visible = tile.info and tile.totalSoldiers > 0
            listed[index] = true
        end
    end
    for index in pairs(hud.listed) do
        if not listed[index] then
            tileInfo["s" .. index]._visible = false
        end
    end
    hud.listed = listed
    for index in pairs(hud.cannonsShown) do
        if not hud.cannonsPlaced[index] then
            tileInfo["c" .. index]._visible = false
        end
    end
    hud.cannonsShown, hud.cannonsPlaced = hud.cannonsPlaced, {}
end

function SetCannonInfoPosition(index, x, y)
    index = tileIndex(index)
    x, y = tonumber(x), tonumber(y)
    if index ~= nil and x and y then
        local clip = tileInfo["c" .. index]
        clip._x, clip._y = x, y
        clip._visible = tileState(index).cannonInfo
        hud.cannonsPlaced[index] = true
    end
end

function StartHarvest(index)
    index = tileIndex(index)
    if index ~= nil then
        tileInfo["h" .. index]._visible = false
        tileState(index).harvestPending = true
    end
end

-- The pop plays once its tile's position is known.
function SetHarvestInfoPosition(index, x, y)
    index = tileIndex(index)
    x, y = tonumber(x), tonumber(y)
    if index == nil or not x or not y then
        return true
    end
    local clip = tileInfo["h" .. index]
    clip._x, clip._y = x, y
    if tileState(index).harvestPending then
        tileState(index).harvestPending = false
        clip._visible = true
        clip.gotoAndPlay(1)
    end
    return true
end

---------------------------------------------------------------------------------------------------
-- Indicators.

local function place(clip, x, y)
    if tonumber(x) and tonumber(y) then
        clip._x, clip._y = x, y
    end
end

function InitMoveIndicator()
    moveIndicator._visible = false
    moveIndicator.txtAmount.text = "$0"
end
function SetMoveIndicatorVisibility(visible) moveIndicator._visible = visible and true or false end
-- 0 a free tile, 1 an own tile, 2 another player's tile taken (or a draw), 3 an attack repelled.
function SetMoveIndicatorType(kind)
    kind = tonumber(kind)
    local attack = kind == 2 or kind == 3
    moveIndicator.icon._visible = not attack
    moveIndicator.attack._visible = attack
    moveIndicator.repelled._visible = kind == 3
end
function SetMoveIndicatorNumUnits(amount) moveIndicator.txtAmount.text = "$" .. count(amount) end
function SetMoveIndicatorPosition(x, y) place(moveIndicator, x, y) end

function InitBuildWalkerIndicator()
    buildWalkerIndicator._visible = false
    buildWalkerIndicator.txtAmount.text = "$+0"
end
function SetBuildWalkerIndicatorVisibility(visible) buildWalkerIndicator._visible = visible and true or false end
function SetBuildWalkerIndicatorAmount(amount) buildWalkerIndicator.txtAmount.text = "$+" .. count(amount) end
function SetBuildWalkerIndicatorPosition(x, y) place(buildWalkerIndicator, x, y) end

function InitBuildAmmoIndicator()
    buildAmmoIndicator._visible = false
    buildAmmoIndicator.txtAmount.text = "$+0"
end
function SetBuildAmmoIndicatorVisibility(visible) buildAmmoIndicator._visible = visible and true or false end
function SetBuildAmmoIndicatorAmount(amount) buildAmmoIndicator.txtAmount.text = "$+" .. count(amount) end
function SetBuildAmmoIndicatorPosition(x, y) place(buildAmmoIndicator, x, y) end

function InitTileHeightIndicator()
    tileHeightIndicator._visible = false
end

---------------------------------------------------------------------------------------------------
-- Action frame.

function InitTileActionMenu()
    actionFrame.shade._visible = false
end

---------------------------------------------------------------------------------------------------
-- Turn timer and income.

function InitTurnTimer()
    timerDisc.txtTime.text = "$--"
    timerDisc.txtIncome.text = "$+0"
end

function SetTime(seconds)
    local total = math.max(0, math.floor(tonumber(seconds) or 0))
    timerDisc.txtTime.text = string.format("$%d:%02d", total // 60, total % 60)
end

function SetTurnIncome(credits)
    timerDisc.txtIncome.text = "$+" .. count(credits)
end

function UpdateTimerDiscFactions()
    local slot = 0
    for _, index in ipairs(hud.order) do
        local player = hud.players[index]
        if player and not player.removed and slot < 4 then
            local pip = timerDisc["pip" .. slot]
            pip._visible = true
            pip.gotoAndStop(player.faction + 1)
            timerDisc["ring" .. slot]._visible = index == hud.current
            player.pip = slot
            slot = slot + 1
        elseif player then
            player.pip = nil
        end
    end
    for rest = slot, 3 do
        timerDisc["pip" .. rest]._visible = false
        timerDisc["ring" .. rest]._visible = false
    end
end

---------------------------------------------------------------------------------------------------
-- Player panels.

local function panel(index)
    index = tonumber(index)
    if index == nil or index < 0 or index > 3 or index ~= math.floor(index) then
        return nil
    end
    return _root["PlayerPanelInstance" .. math.floor(index)], math.floor(index)
end

function InitPlayerPanels()
    hud.players, hud.order = {}, {}
    for index = 0, 3 do
        _root["PlayerPanelInstance" .. index]._visible = false
    end
end

function AddPlayerPanel(index, faction)
    local clip, player = panel(index)
    if clip == nil then
        return
    end
    faction = math.floor(tonumber(faction) or -1)
    if faction < 0 or faction > 3 then
        faction = 4
    end
    hud.players[player] = { faction = faction, money = 0 }
    hud.order[#hud.order + 1] = player
    clip.emblem.gotoAndStop(faction + 1)
    clip._visible = true
    layout()
end

function SetPlayerIsLocal(index, isLocal)
    local clip = panel(index)
    if clip then clip.localMark._visible = isLocal and true or false end
end

function SetPlayerTitle(index, title)
    local clip = panel(index)
    if clip then clip.txtTitle.text = shown(title) end
end

function SetPlayerName(index, name)
    local clip = panel(index)
    if clip then clip.txtName.text = shown(name) end
end

function SetPlayerMoney(index, credits)
    local clip = panel(index)
    if clip then clip.txtMoney.text = "$" .. count(credits) end
end

function SetNumTaxis(index, active, carriers)
    local clip = panel(index)
    if clip then clip.txtTaxis.text = "$" .. count(active) .. "/" .. count(carriers) end
end

-- Chat with other players is not offered in this game: the button stays hidden.
function SetChatButtonVisibility(index, visible) end

function InitPlayerPanelPositions(localIndex)
    local _, player = panel(localIndex)
    hud.localPlayer = player or 0
    -- The local player's panel leads; the others follow in turn order.
    local order = {}
    for _, index in ipairs(hud.order) do
        if index == hud.localPlayer then table.insert(order, 1, index) else order[#order + 1] = index end
    end
    hud.order = order
    layout()
end

function SetCurrentPlayer(index)
    hud.current = tonumber(index) or -1
    for player = 0, 3 do
        local clip = _root["PlayerPanelInstance" .. player]
        clip.bgTurn._visible = player == hud.current
        clip.turnMark._visible = player == hud.current
        clip.bg._visible = player ~= hud.current
    end
    UpdateTimerDiscFactions()
end

function RemovePlayerPanel(index)
    local clip, player = panel(index)
    if clip and hud.players[player] then
        hud.players[player].removed = true
        clip._visible = false
        layout()
    end
end

---------------------------------------------------------------------------------------------------
-- Popups and dialogs.

local function fillPlayerPopup(clip, faction, title, name)
    faction = math.floor(tonumber(faction) or -1)
    clip.emblem.gotoAndStop((faction >= 0 and faction <= 3) and faction + 1 or 5)
    clip.txtTitle.text = shown(title)
    clip.txtName.text = shown(name)
end

function ShowVictoryPopup(faction, title, name)
    fillPlayerPopup(victoryPopup, faction, title, name)
    victoryPopup._visible = true
end
function HideVictoryPopup() victoryPopup._visible = false end

function ShowEliminationPopup(faction, title, name)
    eliminationPopup.timer.gotoAndStop(1)
    eliminationPopup.bg._visible = true
    eliminationPopup.bgBonus._visible = false
    fillPlayerPopup(eliminationPopup, faction, title, name)
    eliminationPopup.bonus._visible = false
    eliminationPopup._visible = true
end
function HideEliminationPopup()
    eliminationPopup.timer.gotoAndStop(1)
    eliminationPopup._visible = false
end

function SetEliminationBonus(tiles, credits, carriers)
    local bonus = eliminationPopup.bonus
    bonus.txtTiles.text = "$+" .. count(tiles)
    bonus.txtCredits.text = "$+" .. count(credits)
    bonus.txtCarriers.text = "$+" .. count(carriers)
    bonus._visible = true
    eliminationPopup.bg._visible = false
    eliminationPopup.bgBonus._visible = true
    if not eliminationPopup._visible then
        eliminationPopup._visible = true
        eliminationPopup.timer.gotoAndPlay(1)
    end
end

function InitEndTurnDialog()
    endTurnDialog._visible = false
end
function ShowEndTurnDialog() endTurnDialog._visible = true end
function HideEndTurnDialog() endTurnDialog._visible = false end

function Pause() pausePanel._visible = true end
function Resume() pausePanel._visible = false end

---------------------------------------------------------------------------------------------------
-- Tutorial.

-- Each animated part rests on its last frame until the game plays it from "Start".
function InitTutorial()
    tutorialPanel.contents.txtTask.text = ""
    tutorialPanel.contents.txtHowToTitle.text = ""
    tutorialPanel.contents.txtHowToSteps.text = ""
    tutorialPanel.gotoAndStop(8)
    tutorialButtons.taskResult.gotoAndStop(16)
    hud.arrowItem = nil
end
function InitTutorialInfoPopup()
    tutorialInfoPopup.gotoAndStop("Empty")
end
function InitTutorialErrorPopup()
    tutorialErrorPopup.gotoAndStop("Warning")
end
function InitTutorialCompleted()
    tutorialCompleted.gotoAndStop(8)
end

function SetArrowVisibility(visible) arrow._visible = visible and true or false end
function SetMenuArrowVisibility(visible) menuArrow._visible = visible and true or false end
function SetArrowState(state)
    local frame = math.floor(tonumber(state) or 0) + 1
    arrow.gotoAndStop(frame)
    menuArrow.gotoAndStop(frame)
end
function PointArrowToTile(index)
    -- The game sends the tile's position each frame (SetArrowPosition).
    hud.arrowItem = nil
end
function SetArrowPosition(x, y)
    if hud.arrowItem == nil then
        place(arrow, x, (tonumber(y) or 0) - 24)
    end
end
function PointArrowToBuildMenuItem(item)
    local x, y
    if actionFrame.GetItemPosition then
        x, y = actionFrame.GetItemPosition(math.tointeger(tonumber(item)))
    end
    if x ~= nil then
        hud.arrowItem = item
        arrow._x, arrow._y = x, y - 4
        menuArrow._x, menuArrow._y = x, y - 4
    end
end
