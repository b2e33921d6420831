// The interface system: kit set-up and pixel aspect, movie paths and loading (with a movie that is
// missing), string tables and the translator with its literal builders.
#include "StringTableTestSupport.h"

#include "Core/ResourceScope.h"
#include "Core/StringTable.h"
#include "Movie/GFxFont.h"
#include "Movie/MovieRenderer.h"
#include "Movie/tests/SampleMovie.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "model/ScoreBoardTitleProperties.h"
#include "ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{
std::u16string SystemUnits(const WideString& text)
{
    // Built from both ends of the text, giving a standard string that compares by content with a
    // u"" literal.
    return std::u16string(text.Begin(), text.End());
}

// A render device over a recording back end whose desktop the test chooses.
struct DeviceRig
{
    // The back buffer stays 1280x720 whatever desktop is passed in. The desktop's values are
    // filled in before the device is made, so they are in place for anything it reads at creation.
    DeviceRig(float aspect, uint32_t width, uint32_t height)
    {
        RenderDeviceSettings settings;
        settings.width = 1280;
        settings.height = 720;
        backend = new RecordingGlBackend();
        backend->desktopAspect = aspect;
        backend->desktopWidth = width;
        backend->desktopHeight = height;
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
    }
    ~DeviceRig()
    {
        // The resource managers are released while the device that made them still exists.
        device->ReleaseResourceManagers();
        delete device;
    }
    // A copy would release and delete the same device a second time.
    DeviceRig(const DeviceRig&) = delete;
    DeviceRig& operator=(const DeviceRig&) = delete;

    RecordingGlBackend* backend;
    RenderDevice* device;
};

// Serves the sample movie under the names the system asks for.
SharedPtr<MovieTest::MemoryOpener> ServeSample(UiSystem& ui, const char* path)
{
    SharedPtr<MovieTest::MemoryOpener> opener(new MovieTest::MemoryOpener());
    // The key must be the full path that UiSystem::MoviePath makes, such as
    // "Movies/menu/menu.gfx", not the short name given to LoadMovie. The 3 is the frame count the
    // tests look for.
    opener->files[path] =
        WriteMovieFile(MovieTest::Movie(MovieTest::kSampleScript, 3,
                                        {MovieTest::Rectangle("panel", 0, 0, 300, 200, 255),
                                         MovieTest::Rectangle("buttonFace", 0, 0, 100, 40, 255),
                                         MovieTest::Rectangle("glass", 0, 0, 100, 100, 0)}));
    // Another call sets a new opener holding only its own file, so paths served earlier are not
    // carried over.
    ui.GetLoader().SetState(GFxState_FileOpener, opener);
    return opener;
}
} // namespace

TEST(UiSystem, PixelAspect)
{
    struct Case
    {
        float physical;
        uint32_t width;
        uint32_t height;
        float expected;
    };
    // The expected value is the display's physical shape divided by its desktop's shape. For 16:9
    // at 1280x1024 that is 1.7778 / 1.25 = 1.4222; for 4:3 at 1024x768 both are 1.3333, giving 1.
    const Case cases[] = {
        {16.0f / 9.0f, 1280, 1024, 1.4222222f},
        {16.0f / 9.0f, 1920, 1080, 1.0f},
        {4.0f / 3.0f, 1024, 768, 1.0f},
        // Unknown displays give square pixels.
        {0.0f, 1920, 1080, 1.0f},
        {16.0f / 9.0f, 0, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        DisplayInfo display;
        display.physicalAspect = c.physical;
        display.desktopWidth = c.width;
        display.desktopHeight = c.height;
        EXPECT_NEAR(UiSystem::ComputePixelAspect(display), c.expected, 1e-4f) << c.width << "x" << c.height;
    }

    // Through start-up, from what the device reports of its display.
    DeviceRig rig(16.0f / 9.0f, 1280, 1024);
    // Declared after the rig, so the interface system is destroyed while its device still exists.
    // The same order holds wherever the two are used together.
    UiSystemGl ui(*rig.device);
    ASSERT_TRUE(ui.Initialise(rig.device));
    EXPECT_TRUE(ui.IsReady());
    // The 1280x1024 desktop decides this, not the 1280x720 back buffer, whose own 16:9 shape would
    // give 1.
    EXPECT_NEAR(ui.GetPixelAspect(), 1.4222f, 1e-4f);
}

// Runs the test in an empty folder of its own, so no movie is found where the game looks.
class EmptyFolder
{
public:
    EmptyFolder()
    {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vellmoor-ui-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_folder = made != nullptr ? made : "";
        char previous[4096];
        // Copied into a string member because the buffer ends with the constructor, and the
        // destructor needs the path to go back.
        m_previous = getcwd(previous, sizeof previous) != nullptr ? previous : "";
        EXPECT_EQ(chdir(m_folder.c_str()), 0);
    }
    ~EmptyFolder()
    {
        // The working directory belongs to the whole process, so it is put back for the tests that
        // follow. rmdir removes only an empty folder: a test that writes files here must delete
        // them first.
        EXPECT_EQ(chdir(m_previous.c_str()), 0);
        rmdir(m_folder.c_str());
    }
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;

private:
    std::string m_folder;
    std::string m_previous;
};

TEST(UiSystem, StartUpWithoutTheFontMovieStillLoadsMovies)
{
    // Made before Initialise, which looks for the font movie by a relative path, and destroyed
    // last.
    EmptyFolder folder;
    DeviceRig rig(16.0f / 9.0f, 1920, 1080);
    UiSystemGl ui(*rig.device);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ui.Initialise(rig.device));
    const std::string errors = testing::internal::GetCapturedStderr();
    // Start-up succeeds even so: the missing font movie is only named on the error stream, and the
    // library is left without a default face.
    EXPECT_NE(errors.find("Movies/fonts_en/fonts_en.gfx"), std::string::npos) << errors;
    ASSERT_NE(ui.GetFontLibrary(), nullptr);
    EXPECT_EQ(ui.GetFontLibrary()->GetDefaultFace(), nullptr);
    const GFxFontMap* map = dynamic_cast<const GFxFontMap*>(ui.GetLoader().GetState(GFxState_FontMap));
    ASSERT_NE(map, nullptr);
    // The font names are mapped even though the font movie was not found.
    for (const char* name : {"$NormalFont", "$TitleFont", "$TileInfoFont"})
    {
        const GFxFontMap::Entry* entry = map->GetFontMapping(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->faceName, "Lato Regular");
        EXPECT_EQ(entry->flags, uint32_t(GFxFontMap::MFF_Normal));
    }
    EXPECT_NE(ui.GetRenderer(), nullptr);

    // Set only now, so the start-up above had no opener from the test to find files through.
    ServeSample(ui, "Movies/menu/menu.gfx");
    SharedPtr<GFxMovieView> view = ui.LoadMovie(String("menu/menu"));
    EXPECT_EQ(view->GetFrameCount(), 3u);
    // Transparent, over the whole back buffer with the pixel aspect.
    EXPECT_EQ(view->GetBackgroundAlpha(), 0.0f);
    const GViewport& viewport = view->GetViewport();
    EXPECT_EQ(viewport.bufferWidth, 1280);
    EXPECT_EQ(viewport.bufferHeight, 720);
    EXPECT_EQ(viewport.width, 1280);
    EXPECT_EQ(viewport.scissorHeight, 720);
    EXPECT_EQ(viewport.flags, 4u);
    // A 16:9 display with a 1920x1080 desktop has square pixels, hence 1.
    EXPECT_FLOAT_EQ(viewport.aspectRatio, 1.0f);
    // No string tables yet: no translator.
    EXPECT_EQ(view->GetState(GFxState_Translator), nullptr);
    EXPECT_NE(view->GetState(GFxState_Log), nullptr);
    const GFxActionControl* control = dynamic_cast<GFxActionControl*>(view->GetState(GFxState_ActionControl));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetActionFlags(), 10u);
}

TEST(UiSystem, MoviePaths)
{
    struct Case
    {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"queueHUD\\queueHUD", "Movies/queueHUD/queueHUD.gfx"},
        {"menu/menu", "Movies/menu/menu.gfx"},
        {"gameUI/gameUI", "Movies/gameUI/gameUI.gfx"},
        {"subtitles", "Movies/subtitles.gfx"},
    };
    for (const Case& c : cases)
    {
        // Backslashes become slashes, "Movies/" goes in front and ".gfx" behind. A name without a
        // folder, like "subtitles", gets none added.
        EXPECT_STREQ(UiSystem::MoviePath(String(c.name)).Text(), c.path);
    }
    // A name with the other separator finds the same file.
    UiSystem ui;
    ServeSample(ui, "Movies/queueHUD/queueHUD.gfx");
    EXPECT_EQ(ui.LoadMovie(String("queueHUD\\queueHUD"))->GetFrameCount(), 3u);
}

TEST(UiSystem, MoviesStartTransparentWithTheirFirstFrameBuilt)
{
    // Never initialised and without a device: loading a movie and stepping its frames need
    // neither.
    UiSystem ui;
    ServeSample(ui, "Movies/menu/menu.gfx");
    SharedPtr<GFxMovieView> view = ui.LoadMovie(String("menu/menu"));
    EXPECT_EQ(view->GetBackgroundAlpha(), 0.0f);
    EXPECT_EQ(view->GetCurrentFrame(), 1u);
    EXPECT_NE(view->FindClip("txtTitle"), nullptr);
    // A menu button's look follows its state, "Unavailable" over "Set".
    ASSERT_TRUE(view->GotoLabeledFrame("Main"));
    view->Advance(0.0f);
    const char* clip = "_root.frmPanel.btnOk";
    struct Case
    {
        bool set;
        bool available;
        double frame;
    };
    // Availability is decided first: an unavailable button shows frame 3 whether set or not. Among
    // available ones, 1 is unset and 2 is set.
    for (const Case& c :
         {Case{false, true, 1}, Case{true, true, 2}, Case{true, false, 3}, Case{false, false, 3}})
    {
        MenuButton::MenuButtonFrom(String(clip), false, c.set, c.available).Refresh(*view);
        // The frame is read back from the movie as a number, so this checks what Refresh did to
        // the clip and not what the button object holds. The path here leaves out the "_root."
        // that the button is given.
        EXPECT_EQ(MovieTest::Number(*view, "frmPanel.btnOk._currentframe"), c.frame) << c.set << c.available;
    }
}

namespace
{
// Without the font movie, which Initialise names on the error stream.
bool InitialiseQuietly(UiSystem& ui, RenderDevice* device)
{
    // The captured text is thrown away, so a caller that wants to check the errors must call
    // Initialise itself, as the font movie test does.
    testing::internal::CaptureStderr();
    const bool ready = ui.Initialise(device);
    testing::internal::GetCapturedStderr();
    return ready;
}
} // namespace

TEST(UiSystem, ASecondInitialiseLeavesTheLoadedMoviesARendererToDrawThrough)
{
    EmptyFolder folder;
    DeviceRig rig(16.0f / 9.0f, 1920, 1080);
    UiSystemGl ui(*rig.device);
    ASSERT_TRUE(InitialiseQuietly(ui, rig.device));
    ServeSample(ui, "Movies/menu/menu.gfx");
    SharedPtr<GFxMovieView> view = ui.LoadMovie(String("menu/menu"));
    ASSERT_TRUE(view->GotoLabeledFrame("Main"));
    view->Advance(0.0f);
    view->Display();
    MovieRenderer* first = ui.GetRenderer();
    ASSERT_NE(first, nullptr);
    // The count from a first good draw is the yardstick: the same movie on the same frame must
    // give it again after each later Initialise.
    const uint32_t batches = first->GetLastBatchCount();
    EXPECT_GT(batches, 0u);

    // No renderer can be made without a device: the one the movies draw through stays.
    EXPECT_FALSE(InitialiseQuietly(ui, nullptr));
    // A failed Initialise returns false but keeps the old renderer, by the same pointer, and the
    // next Display still draws as many batches through it.
    EXPECT_EQ(ui.GetRenderer(), first);
    view->Display();
    EXPECT_EQ(first->GetLastBatchCount(), batches);
    // A movie loaded now is sized to the device that renderer draws to.
    EXPECT_GT(view->GetViewport().bufferWidth, 0);
    EXPECT_EQ(ui.LoadMovie(String("menu/menu"))->GetViewport().bufferWidth, view->GetViewport().bufferWidth);
    // A new one takes over the movies already loaded.
    EXPECT_TRUE(InitialiseQuietly(ui, rig.device));
    // Only checked for null, not against `first`. From here on `first` may point to a renderer
    // that has been replaced, so it must not be used again.
    ASSERT_NE(ui.GetRenderer(), nullptr);
    view->Display();
    // The view was loaded before this renderer was set up, so an equal count shows that it now
    // draws through the new one.
    EXPECT_EQ(ui.GetRenderer()->GetLastBatchCount(), batches);
    EXPECT_TRUE(ui.IsReady());
}

TEST(UiSystem, AMissingMovieIsReportedOnceAndGivesAViewThatTakesEveryCall)
{
    UiSystem ui;
    // Only the menu movie is served, so both the queue HUD below and the HUD movie at the end are
    // missing.
    ServeSample(ui, "Movies/menu/menu.gfx");
    testing::internal::CaptureStderr();
    SharedPtr<GFxMovieView> view = ui.LoadMovie(String("queueHUD\\queueHUD"));
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string path = "Movies/queueHUD/queueHUD.gfx";
    const size_t first = errors.find(path);
    ASSERT_NE(first, std::string::npos) << errors;
    // Searching again from just past the first match finds nothing, so the path was named once.
    // The report uses the slash form although the name was given with a backslash.
    EXPECT_EQ(errors.find(path, first + 1), std::string::npos) << errors;

    // A missing movie gives a view with no frames instead of null, so callers need no null check.
    // Calls that look for something in it return false, and the rest do nothing harmful.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetFrameCount(), 0u);
    EXPECT_EQ(view->GetBackgroundAlpha(), 0.0f);
    EXPECT_FALSE(view->GotoLabeledFrame("Main"));
    EXPECT_FALSE(view->IsAvailable("_root.btnOk"));
    EXPECT_FALSE(view->Invoke("ShowTitle", nullptr, "%s", "x"));
    EXPECT_FALSE(view->SetVariable("_root.txt.text", GFxValue("x")));
    GFxMouseEvent event;
    event.type = GFxEvent_MouseDown;
    view->HandleEvent(event);
    EXPECT_FALSE(view->HitTest(10.0f, 10.0f));
    view->Advance(1.0f);
    view->Display();

    // The HUD too: 0 of 0 frames counts as loaded, so the boot's wait goes on.
    testing::internal::CaptureStderr();
    ui.LoadHudMovie();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ui.IsHudMovieLoaded());
    // The definition is present too, with a frame count of 0, so it can be asked without a null
    // check.
    EXPECT_EQ(ui.GetHudMovieDefinition()->GetFrameCount(), 0u);
}

namespace
{
// Tables filed in a scope as a package would file them: each in a group of its own name.
class StringTableScope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager comes first, as File asks it for groups; TearDown takes things down in the
        // reverse order.
        StringTableManager::Create();
        scope = ResourceScope::Create(HashText("Game"));
        previousTitles = g_scoreBoardTitleProperties;
        // Entries 12 and 13 belong to Tyrant and Dictator. The four numbers differ, so a swapped
        // position and match count, or the wrong title's entry, shows up in the text.
        titles.m_positions[12] = 50;
        titles.m_minimumMatches[12] = 7;
        titles.m_positions[13] = 10;
        titles.m_minimumMatches[13] = 99;
        g_scoreBoardTitleProperties = &titles;
    }
    void TearDown() override
    {
        // `titles` is a member of the fixture, so the global pointer must be put back before the
        // fixture goes, or it would dangle.
        g_scoreBoardTitleProperties = previousTitles;
        scope->Destroy();
        delete scope;
        StringTableManager::Destroy();
    }

    void File(const char* name, std::initializer_list<std::pair<const char*, std::u16string>> texts)
    {
        // The same hash names both the group and the table in it, so a table is found by its name
        // alone.
        const uint64_t id = HashText(name);
        StringTableGroup* group =
            static_cast<StringTableGroup*>(StringTableManager::Get()->CreateGroup(scope->GetId(), id));
        ResourceHandle handle = group->CreateStringTable(id);
        // Named rather than passed as a temporary, because the reader works on this buffer until
        // Load returns.
        const std::vector<uint8_t> bytes = StringTableBytes(texts);
        ByteReader reader(bytes.data(), bytes.size());
        // ASSERT_TRUE returns from File only: a failed load marks the test as failed, but its body
        // runs on.
        ASSERT_TRUE(handle.Get<StringTable>()->Load(reader));
    }

    ResourceScope* scope = nullptr;
    ScoreBoardTitleProperties titles;
    ScoreBoardTitleProperties* previousTitles = nullptr;
};
} // namespace

TEST_F(StringTableScope, TablesKeepTheirPlacesAndTheTranslatorReadsThem)
{
    // The Replace_ entries hold the markers that other texts carry. Replace_pos is "#P", so the
    // builders put the position wherever a text says "#P".
    File("Am-En-General, Onscreen Text2", {{"Label_X", u"Ex"},
                                           {"Replace_pos", u"#P"},
                                           {"Replace_match", u"#M"},
                                           {"Replace_amount", u"#A"},
                                           {"Desc_Tyrant", u"Top #P after #M"},
                                           {"Desc_Dictator", u"Best #P after #M"},
                                           {"Desc_Admiral", u"Sail #P"},
                                           {"Label_Price", u"Costs #A"},
                                           {"Label_amount_available", u"#A left"},
                                           {"Desc_PlayMap", u"Play #N"},
                                           {"Replace_MapName", u"#N"}});
    File("Eu-Fr-General, Onscreen Text1", {{"Label_X", u"Fr"}});
    UiSystem ui;
    ServeSample(ui, "Movies/menu/menu.gfx");
    EXPECT_EQ(ui.GetTranslatorAgain(), nullptr);
    ui.LoadStringTables(scope);

    for (uint32_t language = 0; language < UiSystem::kLanguageTableLanguages; ++language)
    {
        for (uint32_t table = 0; table < UiSystem::kTablesPerLanguage; ++table)
        {
            // The name decides the place: "Am-En" with Text2 is language 0, table 1, and "Eu-Fr"
            // with Text1 is language 1, table 0. The other places stay empty instead of closing
            // up.
            const bool present = (language == 0 && table == 1) || (language == 1 && table == 0);
            EXPECT_EQ(ui.GetStringTable(language, table).IsLoaded(), present) << language << " " << table;
        }
    }
    // Held by reference across the reload further down, where it is compared by address with the
    // translator of a movie loaded before it.
    UiTranslator& translator = *ui.GetTranslatorAgain();
    EXPECT_EQ(translator.GetCaps(), 4u);
    struct Case
    {
        const char16_t* key;
        std::u16string shown;
    };
    // A leading "$" marks a literal: it is removed and the rest is shown without a lookup. Other
    // texts are looked up as labels, and an unknown one gives an empty text.
    const Case cases[] = {
        {u"$", u""}, {u"$Label_X", u"Label_X"}, {u"Label_X", u"Ex"}, {u"Label_Unknown", u""}, {u"", u""},
    };
    for (const Case& c : cases)
    {
        // Starts with other text to show that the result is overwritten even when it is empty.
        WideString shown(u"junk");
        EXPECT_TRUE(translator.Translate(shown, c.key));
        EXPECT_EQ(SystemUnits(shown), c.shown)
            << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
    }

    // Language 2 in this call reads the French table, which GetStringTable has at index 1.
    EXPECT_EQ(SystemUnits(ui.GetLocalisedText().GetText(String("Label_X"), NoReplacements(), 2)), u"Fr");

    // Builders give literals the translator shows unchanged.
    EXPECT_EQ(SystemUnits(TitleRequirementText(translator, 12)), u"$Top 50 after 7");
    // Dictator, the last of the fourteen leaderboard titles, carries its numbers too.
    EXPECT_EQ(SystemUnits(TitleRequirementText(translator, 13)), u"$Best 10 after 99");
    // Title 14 is past the leaderboard titles, so its text is given with the marker "#P" still in
    // it.
    EXPECT_EQ(SystemUnits(TitleRequirementText(translator, 14)), u"$Sail #P");
    // 4000000000 doesn't fit a signed 32-bit number, so it shows that the position is written as
    // unsigned. A match count of 0 is written out too.
    EXPECT_EQ(SystemUnits(LabelWithPosition(translator, 13, 4000000000u, 0)), u"$Best 4000000000 after 0");
    EXPECT_EQ(SystemUnits(LabelWithPrice(translator, 250)), u"$Costs 250");
    EXPECT_EQ(SystemUnits(LabelAmountAvailable(translator, 3)), u"$3 left");
    EXPECT_EQ(SystemUnits(LabelPlayMap(translator, WideString(u"Isle"))), u"$Play Isle");
    EXPECT_EQ(SystemUnits(MakeLiteralText(WideString(u"Label_X"))), u"$Label_X");
    // The round trip: the builder adds the "$" and the translator takes it off, so a finished text
    // is not looked up as a label.
    WideString shown;
    translator.Translate(shown, LabelWithPrice(translator, 250).Text());
    EXPECT_EQ(SystemUnits(shown), u"Costs 250");

    // A reload: movies loaded earlier keep the translator (and tables) they were loaded with, later
    // ones read the new set, where the first table comes first.
    SharedPtr<GFxMovieView> before = ui.LoadMovie(String("menu/menu"));
    EXPECT_EQ(before->GetState(GFxState_Translator), &translator);
    // Fills table 0 of language 0, ahead of the table 1 that already has Label_X. Both now hold
    // the label, and the earlier table's "New" wins over "Ex".
    File("Am-En-General, Onscreen Text1", {{"Label_X", u"New"}});
    ui.LoadStringTables(scope);
    WideString old;
    static_cast<GFxTranslator*>(before->GetState(GFxState_Translator))->Translate(old, u"Label_X");
    EXPECT_EQ(SystemUnits(old), u"Ex");
    SharedPtr<GFxMovieView> after = ui.LoadMovie(String("menu/menu"));
    // The reload makes a new translator instead of changing the old one, which is why the earlier
    // movie still reads "Ex".
    ASSERT_NE(after->GetState(GFxState_Translator), before->GetState(GFxState_Translator));
    WideString fresh;
    static_cast<GFxTranslator*>(after->GetState(GFxState_Translator))->Translate(fresh, u"Label_X");
    EXPECT_EQ(SystemUnits(fresh), u"New");
}

TEST_F(StringTableScope, NoTablesAtAllStillGiveFourLanguagesOfThree)
{
    UiSystem ui;
    ui.LoadStringTables(scope);
    for (uint32_t language = 0; language < UiSystem::kLanguageTableLanguages; ++language)
    {
        for (uint32_t table = 0; table < UiSystem::kTablesPerLanguage; ++table)
        {
            EXPECT_FALSE(ui.GetStringTable(language, table).IsLoaded());
        }
    }
    WideString shown(u"junk");
    // A translator is made even with no table loaded. It still returns true and clears the text,
    // so a movie shows nothing in place of the raw label.
    EXPECT_TRUE(ui.GetTranslatorAgain()->Translate(shown, u"Label_X"));
    EXPECT_EQ(SystemUnits(shown), u"");
}
