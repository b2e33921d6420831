/*
 * Checks how a fatal error code becomes a shown code and a label, how a language and label become
 * text, and what the process does when the error is raised. The lookups are tested directly. The
 * exits run as death tests, where installing the box and raising the error happen in a child, so
 * neither reaches the other tests. Utf8Text feeds both halves, so the exit tests build their
 * expected message from the same text table that TextTables checks.
 */
#include "app/FatalErrorBox.h"

#include "Core/FatalError.h"
#include "Core/Linux/ErrorBox.h"
#include "Core/Thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

// Languages are 1 English, 2 French, 3 German and 4 Spanish. A language or label outside the
// tables gives "<null>" rather than an empty string.
std::string Utf8Text(int32_t language, int32_t label)
{
    WideString text;
    GetFatalErrorText(text, language, label);
    return WideToUtf8(text).Text();
}

// Regular-expression form of a text: its special characters escaped.
std::string Pattern(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        // The backslash is in the set too; unescaped, it would change the meaning of the character
        // after it.
        if (std::string("\\.^$|()[]{}*+?").find(c) != std::string::npos)
        {
            out += '\\';
        }
        out += c;
    }
    return out;
}

TEST(FatalErrorBox, CodesToLabels)
{
    struct Case
    {
        int32_t code;
        int32_t shown;
        int32_t label;
    };
    // Between 1000 and 1999, a code without its own entry is shown rounded down to its ten: 1013
    // becomes 1010, while 1001, 1181 and 1262 stay whole. The samples outside that range keep
    // their number even when they fall to label 9, the unknown error.
    const Case cases[] = {
        {0, 0, 2},       {4, 4, 2},       {5, 5, 2},       {6, 6, 9},       {999, 999, 9},   {-1, -1, 9},
        {1000, 1000, 3}, {1013, 1010, 3}, {1020, 1020, 3}, {1030, 1030, 4}, {1057, 1050, 4}, {1060, 1060, 5},
        {1120, 1120, 5}, {1130, 1130, 6}, {1170, 1170, 6}, {1183, 1180, 7}, {1190, 1190, 5}, {1260, 1260, 5},
        {1270, 1270, 9}, {1999, 1990, 9}, {1001, 1001, 0}, {1181, 1181, 0}, {1262, 1262, 1}, {1002, 1002, 1},
        {2000, 2000, 8}, {2001, 2001, 9}, {2002, 2002, 10}, {2003, 2003, 9},
    };
    for (const Case& c : cases)
    {
        const FatalErrorLabel found = FindFatalErrorLabel(c.code);
        EXPECT_EQ(found.code, c.shown) << c.code;
        EXPECT_EQ(found.label, c.label) << c.code;
    }
}

TEST(FatalErrorBox, TextTables)
{
    EXPECT_EQ(Utf8Text(1, 9), "An unknown error has occurred.");
    EXPECT_EQ(Utf8Text(3, 2), "Kann den Spielinhalt nicht laden.\nBitte versuche, das Spiel neu zu installieren.");
    EXPECT_EQ(Utf8Text(2, 0), "Mémoire système saturée.\nVeuillez fermer certaines applications et relancer le jeu.");
    EXPECT_EQ(Utf8Text(4, 9), "Se ha producido un error desconocido.");
    EXPECT_EQ(Utf8Text(1, 3), "Unable to initialise OpenGL.\nPlease try reinstalling OpenGL.");
    EXPECT_EQ(Utf8Text(1, 10), "You need to be logged into Vellmoor online services in either offline or online mode.");
    for (int32_t language = 1; language <= 4; ++language)
    {
        for (int32_t label = 0; label < kFatalErrorLabelCount; ++label)
        {
            const std::string text = Utf8Text(language, label);
            EXPECT_NE(text, "<null>") << language << ' ' << label;
            // No replaced platform is named.
            for (const char* name : {"Direct", "Steam"})
            {
                EXPECT_EQ(text.find(name), std::string::npos) << language << ' ' << label;
            }
        }
    }
    // These pairs sit just outside the valid ranges, languages 1 to 4 and labels 0 to 10.
    for (const auto& [language, label] : {std::pair{0, 0}, {0, 9}, {5, 0}, {-1, 0}, {1, 11}, {1, -1}})
    {
        EXPECT_EQ(Utf8Text(language, label), "<null>") << language << ' ' << label;
    }
    EXPECT_STREQ(GetFatalErrorLabelName(7), "Label_UnableToResetDirect3DDevice");
    EXPECT_STREQ(GetFatalErrorLabelName(11), "");
}

// Every exit runs in a child process, each with a box that records what it was asked to show.
class FatalErrorBoxDeath : public testing::Test
{
protected:
    // In this style the child starts the test program afresh and runs up to the death statement,
    // instead of continuing from a bare fork.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// EXPECT_EXIT sees nothing of the child but its exit status and standard error, so the box reports
// its arguments there.
bool RecordingBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "box [%s] [%s]\n", caption, text);
    return true;
}

TEST_F(FatalErrorBoxDeath, ShowsTheCodeAndTextAndExitsWithThree)
{
    struct Case
    {
        int code;
        const char* shown;
        int label;
    };
    const Case cases[] = {{1183, "E1180: ", 7}, {1001, "E1001: ", 0}, {2001, "E2001: ", 9}, {4, "E0004: ", 2}};
    for (const Case& c : cases)
    {
        // For 1183 this is "E1180: " followed by the English text of label 7; code 4 is padded to
        // "E0004: ".
        const std::string message = c.shown + Utf8Text(1, c.label);
        // The box gets the message without the detail; standard error gets both.
        const std::string expected = "Vellmoor\\.\n" + Pattern(message) + "\nthe detail\n" + "box \\[Vellmoor\\.\\] \\[" +
                                     Pattern(message) + "\\]";
        EXPECT_EXIT(
            {
                SetErrorBoxPresenter(RecordingBox);
                InstallFatalErrorBox();
                FatalError(c.code, "the detail");
            },
            testing::ExitedWithCode(3), expected)
            << c.code;
    }
}

TEST_F(FatalErrorBoxDeath, WithoutADisplayTheMessageStaysOnStandardError)
{
    // No presenter is set here, and with both variables gone there is no display to open a box on.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            InstallFatalErrorBox();
            FatalError(2000, "no home folder can be written");
        },
        testing::ExitedWithCode(3), "Vellmoor\\.\nE2000: Unable to initialize Vellmoor online services\\.");
}

void FailOnWorker(void*)
{
    FatalError(1183, "failed on the worker");
}

TEST_F(FatalErrorBoxDeath, AWorkerThreadWritesToStandardErrorAndExitsWithThree)
{
    EXPECT_EXIT(
        {
            SetErrorBoxPresenter(RecordingBox); // must not be asked from the worker
            InstallFatalErrorBox();
            Thread::StartOrZero("worker", FailOnWorker, nullptr, 0);
            for (;;)
            {
                pause();
            }
        },
        testing::ExitedWithCode(3),
        "^Vellmoor\\.\nE1180: Unable to reset the OpenGL device\\.\nPlease restart the game\\.\nfailed on the worker\n$");
}

} // namespace
