/*
 * Sets up the movie loader and creates movies from it. Initialise installs renderer, file opener
 * and fonts on the loader as shared states; loading a movie then adds script control and, once
 * string tables exist, the translator to its definition. Load the string tables before a movie
 * that needs translated labels, since the translator is attached during loading. A movie that
 * cannot be read is replaced by a definition without frames, so callers get a view either way.
 */
#include "ui/UiSystem.h"

#include "Core/HashedName.h"
#include "Core/StringTable.h"
#include "Movie/GFxFont.h"
#include "Movie/MovieRenderer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "ui/UiLog.h"

#include <cstdio>
#include <string>

namespace
{
const char* const kMovieFolder = "Movies";

// The row is the language number less one and the column is the table's place. Tables are found by
// the hash of these names, so the spelling must stay exact.
const char* const kStringTableNames[UiSystem::kLanguageTableLanguages][UiSystem::kTablesPerLanguage] = {
    {"Am-En-General, Onscreen Text1", "Am-En-General, Onscreen Text2", "Am-En-General, Onscreen Text3"},
    {"Eu-Fr-General, Onscreen Text1", "Eu-Fr-General, Onscreen Text2", "Eu-Fr-General, Onscreen Text3"},
    {"Eu-Ge-General, Onscreen Text1", "Eu-Ge-General, Onscreen Text2", "Eu-Ge-General, Onscreen Text3"},
    {"Eu-Sp-General, Onscreen Text1", "Eu-Sp-General, Onscreen Text2", "Eu-Sp-General, Onscreen Text3"},
};

// One log for every movie of the program: the loader's, so that the HUD's movie and the loader's
// own lines reach it too.
const SharedPtr<GFxState>& SharedUiLog()
{
    static const SharedPtr<GFxState> log(new UiLog());
    return log;
}
} // namespace

UiSystem::UiSystem() : UiSystem(nullptr) {}

// The localised text exists from the start, even if empty, because GetLocalisedText dereferences
// it without a test.
UiSystem::UiSystem(RenderDevice* device) : m_device(device), m_localisedText(new LocalisedText())
{
    m_loader.SetState(GFxState_Log, SharedUiLog());
}

// Defined here because the header only declares MovieRenderer, and the unique pointer needs the
// complete type to delete it.
UiSystem::~UiSystem() = default;

std::unique_ptr<MovieRenderer> UiSystem::CreateRenderer(RenderDevice* /*device*/)
{
    return nullptr;
}

// The configuration receives a bare pointer while m_renderer keeps ownership, so the renderer must
// not go before the configuration is replaced.
bool UiSystem::CreateRenderConfig()
{
    if (m_renderer == nullptr)
    {
        return false;
    }
    m_loader.SetState(GFxState_RenderConfig, SharedPtr<GFxState>(new GFxRenderConfig(m_renderer.get(), 16)));
    return true;
}

void UiSystem::OnMovieLoaded(GFxMovieView& /*view*/) {}

std::unique_ptr<MovieRenderer> UiSystemGl::CreateRenderer(RenderDevice* device)
{
    return device != nullptr ? std::make_unique<MovieRenderer>(*device) : nullptr;
}

// Gives a pixel's width over its height: a 4:3 display at 1280 by 1024 gives 1.333 × 1024 ÷ 1280,
// about 1.067. Zero sizes are caught first, which also avoids dividing by zero.
float UiSystem::ComputePixelAspect(const DisplayInfo& display)
{
    if (display.physicalAspect <= 0.0f || display.desktopWidth == 0 || display.desktopHeight == 0)
    {
        return 1.0f;
    }
    return display.physicalAspect * static_cast<float>(display.desktopHeight) /
           static_cast<float>(display.desktopWidth);
}

// Both failure paths put the previous renderer back. The ready flag is set only at the end and is
// not cleared by a later failed call.
bool UiSystem::Initialise(RenderDevice* device)
{
    // 1. The loader's render configuration, and every movie loaded, draw through the renderer
    // there is: it goes only once a new one is made and configured.
    std::unique_ptr<MovieRenderer> previous = std::move(m_renderer);
    m_renderer = CreateRenderer(device);
    if (m_renderer == nullptr)
    {
        m_renderer = std::move(previous);
        return false;
    }
    // 2.
    m_loader.SetState(GFxState_FileOpener, SharedPtr<GFxState>(new GFxFileOpener()));
    // 3.
    if (!CreateRenderConfig())
    {
        m_renderer = std::move(previous);
        return false;
    }
    previous.reset();
    // Set only now: a failed call keeps the device the kept renderer draws to.
    m_device = device;
    // 4.
    m_fontLibrary = SharedPtr<GFxFontLib>(new GFxFontLib());
    m_loader.SetState(GFxState_FontLib, m_fontLibrary);
    // 5. Without the font movie text has no faces, and everything else still runs.
    const String fontPath = MoviePath(String("fonts_en/fonts_en"));
    m_fontDefinition = m_loader.CreateMovie(fontPath.Text(), 0);
    if (m_fontDefinition)
    {
        m_fontLibrary->AddFontsFrom(m_fontDefinition.Get());
    }
    // 6.
    SharedPtr<GFxFontMap> fontMap(new GFxFontMap());
    // The movies' three font names all lead to the same face at normal scale.
    for (const char* name : {"$NormalFont", "$TitleFont", "$TileInfoFont"})
    {
        fontMap->MapFont(name, "Lato Regular", GFxFontMap::MFF_Normal, 1.0f);
    }
    m_loader.SetState(GFxState_FontMap, fontMap);
    // 7.
    DisplayInfo display;
    if (device != nullptr)
    {
        device->GetDisplayInfo(display);
    }
    m_pixelAspect = ComputePixelAspect(display);
    // 8.
    m_ready = true;
    return true;
}

String UiSystem::MoviePath(const String& name)
{
    std::string path = std::string(kMovieFolder) + "/" + name.Text() + ".gfx";
    for (char& c : path)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    return String(path.c_str());
}

// Covers the whole back buffer, with the scissor equal to the viewport. Without a device the sizes
// stay at the viewport's defaults.
GViewport UiSystem::MakeViewport() const
{
    GViewport viewport;
    if (m_device != nullptr)
    {
        const BackBufferTarget& backBuffer = m_device->GetBackBufferTarget();
        viewport.bufferWidth = static_cast<int>(backBuffer.GetWidth());
        viewport.bufferHeight = static_cast<int>(backBuffer.GetHeight());
    }
    viewport.width = viewport.scissorWidth = viewport.bufferWidth;
    viewport.height = viewport.scissorHeight = viewport.bufferHeight;
    viewport.scale = 1.0f;
    viewport.aspectRatio = m_pixelAspect;
    viewport.flags = 4;
    return viewport;
}

SharedPtr<GFxMovieDef> UiSystem::MakeEmptyDefinition(const std::string& path) const
{
    MovieData data;
    data.frameCount = 0;
    return SharedPtr<GFxMovieDef>(new GFxMovieDef(path, data, SharedPtr<GFxStateBag>(new GFxStateBag())));
}

SharedPtr<GFxMovieView> UiSystem::LoadMovie(const String& name)
{
    // 1. and 2.; the loader names a file it cannot read on the error stream.
    const String path = MoviePath(name);
    SharedPtr<GFxMovieDef> definition = m_loader.CreateMovie(path.Text(), kMovieFlags);
    if (!definition)
    {
        definition = MakeEmptyDefinition(path.Text());
    }
    // 3. to 5.
    definition->SetState(GFxState_ActionControl,
                         SharedPtr<GFxState>(new GFxActionControl(kActionControlFlags)));
    // Before the string tables there is no translator, and the movie shows its labels as they are.
    if (m_translator)
    {
        definition->SetState(GFxState_Translator, m_translator);
    }
    // 6. and 7.
    SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
    view->SetViewport(MakeViewport());
    OnMovieLoaded(*view);
    view->Advance(0.0f);
    view->SetBackgroundAlpha(0.0f);
    return view;
}

// Makes only the definition; the match's view over it comes from CreateHudView.
void UiSystem::LoadHudMovie()
{
    const String path = MoviePath(String("gameUI/gameUI"));
    m_hudDefinition = m_loader.CreateMovie(path.Text(), kMovieFlags);
    if (!m_hudDefinition)
    {
        m_hudDefinition = MakeEmptyDefinition(path.Text());
    }
    m_hudDefinition->SetState(GFxState_ActionControl,
                              SharedPtr<GFxState>(new GFxActionControl(kActionControlFlags)));
}

// Loaded means that the frames read so far equal the total; before LoadHudMovie it is false.
bool UiSystem::IsHudMovieLoaded() const
{
    return m_hudDefinition && m_hudDefinition->GetLoadingFrame() == m_hudDefinition->GetFrameCount();
}

void UiSystem::LoadStringTables(const ResourceScope* scope)
{
    Vector<LocalisedText::LanguageEntry> records;
    for (uint32_t language = 0; language < kLanguageTableLanguages; ++language)
    {
        LocalisedText::LanguageEntry entry;
        // Language numbers start at 1, so row 0 is language 1 and row 3 is language 4.
        entry.language = static_cast<int32_t>(language + 1);
        for (uint32_t table = 0; table < kTablesPerLanguage; ++table)
        {
            m_stringTables[language][table] =
                FindStringTable(scope, HashText(kStringTableNames[language][table]));
            entry.tables.PushBack(m_stringTables[language][table]);
        }
        records.PushBack(entry);
    }
    SetLocalisedText(LocalisedText(records));
}

bool UiSystem::GiveTranslator(GFxMovieView& view) const
{
    if (!m_translator)
    {
        return false;
    }
    view.SetState(GFxState_Translator, m_translator);
    return true;
}

// Makes new objects instead of changing the old ones, and the text first because the translator is
// built over it. A reference from GetLocalisedText should not be kept across this call.
void UiSystem::SetLocalisedText(const LocalisedText& text)
{
    m_localisedText = SharedPtr<LocalisedText>(new LocalisedText(text));
    m_translator = SharedPtr<UiTranslator>(new UiTranslator(m_localisedText));
}

