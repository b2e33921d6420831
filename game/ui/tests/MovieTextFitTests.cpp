// Every caption of the menu, HUD, quick-match and loading movies in every language: each label a field
// shows has a text, and the text laid out in the field's face and size stays inside the field's
// width and takes no more lines than the English text, whose layout the goldens show. The same for
// the texts the game sends to a few one-line fields, and for the intro's subtitles.
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieClip.h"
#include "Movie/tests/MovieTestSupport.h"
#include "ui/tests/StringTableTestSupport.h"
#include "ui/tests/TextMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Named, not anonymous: the folder's tests build as one unit.
namespace MovieTextFit
{
const std::string kMovieFolder = std::string(VELLMOOR_BINARY_DIR) + "/data/Movies/";
const char* const kLanguages[] = {"en", "fr", "de", "es"};

using Texts = std::map<std::string, std::u16string>;

Texts LanguageTexts(const std::string& language)
{
    return SourceTextsOf(language);
}

// A caption names a label ("Menu_Back"); "$..." is shown as it stands, and "+0" is no label.
bool IsLabel(const std::string& text)
{
    if (text.empty() || text.find('_') == std::string::npos)
        return false;
    for (char c : text)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    }
    return true;
}

std::string Narrow(const std::u16string& text)
{
    const WideString wide(text.c_str());
    return WideToUtf8(wide).Text();
}

struct Field
{
    std::string where;
    const ClipSymbol* symbol = nullptr;
    const ClipPlacement* placement = nullptr;
};

// Fields whose box reaches further down than their English text: how far below the field's top its
// ink may reach, by symbol and by the start of the field's name.
struct TallBox
{
    const char* symbol;
    const char* field;
    float bottom;
};
const TallBox kTallBoxes[] = {
    // A lesson step's text, in its column beside the picture: it ends 6 units above the button
    // (the popup is 324 high, the button 68 above its foot, the text starts at 72).
    {"TutorialInfoPopup", "txtInfo", 324.0f - 68.0f - 6.0f - 72.0f},
};

float TallBoxBottom(const Field& field)
{
    for (const TallBox& box : kTallBoxes)
    {
        if (field.symbol->name == box.symbol && field.placement->name.rfind(box.field, 0) == 0)
            return box.bottom;
    }
    return 0.0f;
}

// Every text field any frame of any clip of the movie places, found through the symbols each
// placement names, from the root down.
std::vector<Field> FieldsOf(const GFxMovieView& view)
{
    std::vector<Field> fields;
    std::set<const ClipSymbol*> seen;
    std::vector<const ClipSymbol*> pending{view.GetRootClip().m_symbol};
    while (!pending.empty())
    {
        const ClipSymbol* symbol = pending.back();
        pending.pop_back();
        if (symbol == nullptr || !seen.insert(symbol).second)
            continue;
        for (const ClipPlacement& placement : symbol->children)
        {
            if (placement.textField)
                fields.push_back({view.GetName() + " " + symbol->name + "." + placement.name, symbol, &placement});
            else
                pending.push_back(placement.symbol);
        }
    }
    return fields;
}

class MovieTextFitCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(measure.Ready()) << "fonts-lato";
        for (const char* language : kLanguages)
            texts[language] = LanguageTexts(language);
    }

    // Loaded once for the suite: the menu movie takes seconds under the sanitisers.
    static SharedPtr<GFxMovieView> Load(const std::string& name)
    {
        static MovieTest::Kit kit;
        static std::map<std::string, SharedPtr<GFxMovieView>> views;
        const auto loaded = views.find(name);
        if (loaded != views.end())
            return loaded->second;
        std::ifstream in(kMovieFolder + name + "/" + name + ".gfx", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << "build the movies target first: " << name;
        kit.opener->files[name + ".gfx"] = std::move(bytes);
        SharedPtr<GFxMovieDef> definition = kit.loader.CreateMovie((name + ".gfx").c_str(), 32);
        if (!definition)
            return SharedPtr<GFxMovieView>();
        SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
        view->Advance(0.0f);
        views[name] = view;
        return view;
    }

    // The label's text in each language stays in the field: a text, inside its width, and in no
    // more lines than the larger of the English text's and maxLines, or above a box's bottom.
    void Check(const std::string& where, const ClipPlacement& field, const std::string& label, int maxLines = 0,
               float bottom = 0.0f)
    {
        TextReach english;
        const auto base = texts["en"].find(label);
        if (base == texts["en"].end() || !measure.Measure(field, base->second, english))
        {
            faults.push_back(where + ": " + label + " has no English text");
            return;
        }
        const int lines = std::max(english.lines, maxLines);
        for (const char* language : kLanguages)
        {
            const auto found = texts[language].find(label);
            TextReach reach;
            if (found == texts[language].end() || !measure.Measure(field, found->second, reach))
            {
                faults.push_back(where + ": " + label + " has no " + language + " text");
                continue;
            }
            CheckReach(where + " " + language + " " + label, field, found->second, reach, lines, bottom);
        }
    }

    void CheckReach(const std::string& where, const ClipPlacement& field, const std::u16string& text,
                    const TextReach& reach, int lines, float bottom = 0.0f)
    {
        std::ostringstream fault;
        // A glyph's ink may stand a pixel or two past its advance.
        if (field.width > 0.0f && (reach.left < -2.0f || reach.right > field.width + 2.0f))
            fault << " runs past its width (" << reach.left << " to " << reach.right << " of " << field.width << ")";
        if (bottom > 0.0f && reach.bottom > bottom)
            fault << " reaches " << reach.bottom << " below its top where " << bottom << " fit";
        if (bottom <= 0.0f && reach.lines > lines)
            fault << " takes " << reach.lines << " lines where " << lines << " fit";
        if (!fault.str().empty())
            faults.push_back(where + " \"" + Narrow(text) + "\"" + fault.str());
    }

    std::string Report() const
    {
        std::string all;
        for (const std::string& fault : faults)
            all += fault + "\n";
        return all;
    }

    TextMeasure measure;
    std::map<std::string, Texts> texts;
    std::vector<std::string> faults;
};

TEST_F(MovieTextFitCheck, EveryCaptionOfTheMenusHudQueueAndLoadingScreenFitsInEveryLanguage)
{
    size_t captions = 0;
    for (const char* name : {"menu", "gameUI", "queueHUD", "loadingScreen"})
    {
        SharedPtr<GFxMovieView> view = Load(name);
        ASSERT_TRUE(view) << name;
        for (const Field& field : FieldsOf(*view))
        {
            if (IsLabel(field.placement->text))
            {
                ++captions;
                Check(field.where, *field.placement, field.placement->text, 0, TallBoxBottom(field));
            }
        }
    }
    // The walk reached the screens' captions, not only the root's.
    EXPECT_GT(captions, 150u);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Report();
}

// Fields the game fills with one of a family of labels, each laid out for one line.
TEST_F(MovieTextFitCheck, TheTextsTheGameSendsToOneLineFieldsFitInEveryLanguage)
{
    struct Sent
    {
        const char* movie;
        const char* symbol;
        const char* field;
        std::vector<std::string> labels;
    };
    std::vector<std::string> reasons;
    for (const auto& [label, text] : texts["en"])
    {
        if (label.rfind("Label_Error", 0) == 0)
            reasons.push_back(label);
    }
    const Sent sent[] = {
        // The build menu's reason an action cannot be taken, over the menu on its strip.
        {"gameUI", "ActionFrame", "txtReason", reasons},
        // The info bar's line, which the main menu, settings, credits, pause and end of a match lay out
        // as one line.
        {"menu",
         "InfoBar",
         "txtInfoText",
         {"Desc_Campaign", "Desc_CreateGame", "Desc_JoinGame", "Desc_Tutorial", "Desc_Help", "Desc_Progress",
          "Desc_Settings", "Desc_Credits", "Desc_Quit", "Desc_Back", "Desc_AcceptSettings", "Desc_Resolution",
          "Desc_VerticalSync", "Desc_Anti-Aliasing", "Desc_Shadows", "Desc_Lighting", "Desc_Particles",
          "Desc_PostEffects", "Desc_Sound", "Desc_Music", "Desc_Ambient", "Desc_Continue", "Desc_PauseQuit",
          "Desc_PlayAgain", "Desc_ReturnToMenu", "Desc_Spectate"}},
        // The quick-match strip's state while the online service cannot be reached.
        {"queueHUD", "PlayerStatus", "txtSearching", {"Menu_QueueUnreachable"}},
    };
    ASSERT_FALSE(reasons.empty());
    for (const Sent& field : sent)
    {
        SharedPtr<GFxMovieView> view = Load(field.movie);
        ASSERT_TRUE(view) << field.movie;
        const ClipPlacement* placement = nullptr;
        for (const Field& found : FieldsOf(*view))
        {
            if (found.symbol->name == field.symbol && found.placement->name == field.field)
                placement = found.placement;
        }
        ASSERT_NE(placement, nullptr) << field.symbol << "." << field.field;
        for (const std::string& label : field.labels)
            Check(std::string(field.movie) + " " + field.symbol + "." + field.field, *placement, label, 1);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Report();
}

// The splash's notices of a game not logged on stay in the large dialog's text box, above its
// button, with a long service address in place of {address}.
TEST_F(MovieTextFitCheck, TheNoticesOfAGameNotLoggedOnFitTheLargeDialog)
{
    SharedPtr<GFxMovieView> view = Load("menu");
    ASSERT_TRUE(view);
    const ClipPlacement* placement = nullptr;
    for (const Field& found : FieldsOf(*view))
    {
        if (found.symbol->name == "LargeDialog" && found.placement->name == "txt")
            placement = found.placement;
    }
    ASSERT_NE(placement, nullptr);
    // The text starts at 252 and the buttons at 392.
    const float bottom = 392.0f - 252.0f - 4.0f;
    for (const char* label : {"Label_NotLoggedInToSteam", "Label_LobbyUnreachable", "Label_LobbyKeyMismatch"})
    {
        for (const char* language : kLanguages)
        {
            const auto found = texts[language].find(label);
            if (found == texts[language].end())
            {
                faults.push_back(std::string(label) + " has no " + language + " text");
                continue;
            }
            std::u16string text = found->second;
            const std::u16string token = u"{address}";
            const size_t at = text.find(token);
            if (at != std::u16string::npos)
                text.replace(at, token.size(), u"lobby.example.org:27960");
            TextReach reach;
            ASSERT_TRUE(measure.Measure(*placement, text, reach)) << label << " " << language;
            CheckReach(std::string("menu LargeDialog.txt ") + language + " " + label, *placement, text, reach, 0,
                       bottom);
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Report();
}

// Each language's subtitle movie shows each line of the intro on one line of its band.
TEST_F(MovieTextFitCheck, EachSubtitleLineOfTheIntroFitsItsBand)
{
    for (const char* language : {"EN", "FR", "GE", "SP"})
    {
        SharedPtr<GFxMovieView> view = Load(std::string("kzr_intro_movie_subtitles_") + language);
        ASSERT_TRUE(view) << language;
        size_t lines = 0;
        for (const Field& field : FieldsOf(*view))
        {
            const std::string& text = field.placement->text;
            ASSERT_FALSE(text.size() < 2 || text[0] != '$') << field.where;
            const WideString wide = Utf8ToWide(text.data() + 1, text.data() + text.size());
            const std::u16string shown(wide.Begin(), wide.End());
            TextReach reach;
            ASSERT_TRUE(measure.Measure(*field.placement, shown, reach)) << field.where;
            CheckReach(field.where, *field.placement, shown, reach, 1);
            ++lines;
        }
        EXPECT_EQ(lines, 5u) << language;
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Report();
}
} // namespace MovieTextFit
