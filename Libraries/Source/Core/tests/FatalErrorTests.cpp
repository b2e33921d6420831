/*
 * Checks how a fatal error ends the process: which text reaches standard error, which handler runs
 * and which exit status results. Cases that exit run in child processes, where Google Test
 * compares the status and matches standard error against a pattern. On the main thread the
 * installed handler or the box presenter is used and the default status is 1. On other threads
 * those are passed over in favour of a separate worker handler, and the status comes from the
 * code.
 */
#include "Core/FatalError.h"
#include "Core/Linux/ErrorBox.h"
#include "Core/String.h"
#include "Core/Thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

// Every exiting case runs in a child process; threadsafe style re-runs the binary for each.
class FatalErrorDeath : public testing::Test
{
protected:
    // Google Test restores its flags after each test, so the style is set again for each one,
    // before the first EXPECT_EXIT reads it.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the process itself with the code as status, so a test can tell that this handler ran and
// not the default path.
void ExitingHandler(int code, const char* text)
{
    std::fprintf(stderr, "handled %d: %s\n", code, text);
    _exit(code);
}

// Gives control back to the caller, to show that FatalError still does not return.
void ReturningHandler(int, const char* text)
{
    std::fprintf(stderr, "returned from %s\n", text);
}

TEST_F(FatalErrorDeath, DefaultShowsTheTextAndExitsWithOne)
{
    struct Case
    {
        int code;
        const char* text;
        const char* pattern;
    };
    // The patterns are regular expressions, so literal dots are escaped. A null text still leaves
    // the heading line.
    const Case cases[] = {
        {3, "Unable to get disk sector size.", "An error has occured\\.\nUnable to get disk sector size\\."},
        {1000, "device lost", "device lost"}, // the code is never shown nor returned
        {0, nullptr, "An error has occured\\."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EXIT(FatalError(c.code, c.text), testing::ExitedWithCode(1), c.pattern);
    }
    EXPECT_EXIT(FatalError(4, String("Unable to get file size of file 7.")), testing::ExitedWithCode(1),
                "Unable to get file size of file 7\\.");
    EXPECT_EXIT(Error("not fatal either"), testing::ExitedWithCode(1), "not fatal either");
    EXPECT_EXIT(Error(String("nor this")), testing::ExitedWithCode(1), "nor this");
}

TEST_F(FatalErrorDeath, InstalledHandlerDecides)
{
    // The handler is installed inside the child, so the test process keeps its own.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitingHandler);
            FatalError(7, "File read error.");
        },
        testing::ExitedWithCode(7), "handled 7: File read error\\.");
    // The status is 1 and not 7: once the handler returns, the code no longer matters on the main
    // thread.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ReturningHandler);
            FatalError(7, "oops");
        },
        testing::ExitedWithCode(1), "returned from oops");
}

TEST_F(FatalErrorDeath, PresenterShowsTheBoxOnTheMainThread)
{
    EXPECT_EXIT(
        {
            SetErrorBoxPresenter(
                [](const char* caption, const char* text)
                {
                    // The heading arrives as the caption, apart from the text, where standard
                    // error would carry both as lines.
                    std::fprintf(stderr, "box [%s] %s\n", caption, text);
                    return true;
                });
            FatalError(3, "Unable to get disk sector size.");
        },
        testing::ExitedWithCode(1), "box \\[An error has occured\\.\\] Unable to get disk sector size\\.");
}

TEST_F(FatalErrorDeath, ABoxThatCannotOpenLeavesTheTextOnStandardError)
{
    // A display that is named but cannot be reached: the default box fails and the text survives.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":987", 1);
            FatalError(5, "File read error. BytesRead: 0, BytesToRead: 10");
        },
        testing::ExitedWithCode(1), "An error has occured\\.\nFile read error\\. BytesRead: 0");
}

// The argument points to an int on the starting thread's stack. It stays valid because that thread
// waits in an endless loop.
void FailOnWorker(void* argument)
{
    FatalError(*static_cast<int*>(argument), "failed on the worker");
}

TEST_F(FatalErrorDeath, OtherThreadsWriteTheTextAndEndWithTheCode)
{
    struct Case
    {
        int code;
        int status;
    };
    // The status is the code's low byte, never 0.
    const Case cases[] = {{5, 5}, {2000, 208}, {1280, 1}};
    // 2000 is 7 * 256 + 208, so the status is 208. 1280 is 5 * 256 with a low byte of 0, which
    // would look like success, so 1 takes its place.
    for (const Case& c : cases)
    {
        // For 5 and 2000 ExitingHandler would give the same status, so it is the pattern that
        // shows the default text was written instead of "handled".
        EXPECT_EXIT(
            {
                SetFatalErrorHandler(ExitingHandler); // must not run on the worker
                SetErrorBoxPresenter([](const char*, const char*) { return true; });
                int code = c.code;
                Thread::StartOrZero("worker", FailOnWorker, &code, 0);
                for (;;)
                {
                    // Keeps the main thread alive until the worker ends the process. pause returns
                    // after a signal, hence the loop.
                    pause();
                }
            },
            testing::ExitedWithCode(c.status), "An error has occured\\.\nfailed on the worker");
    }
}

void WorkerHandler(int code, const char* text)
{
    std::fprintf(stderr, "worker %d: %s\n", code, text);
    // The low byte of 1183 is 159, so a status of 3 can only be this handler's own choice.
    _exit(3);
}

TEST_F(FatalErrorDeath, TheWorkerHandlerRunsOnOtherThreads)
{
    // The pattern is anchored at both ends: the handler's line must be the whole output, without
    // the default heading.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitingHandler); // must not run on the worker
            SetWorkerFatalErrorHandler(WorkerHandler);
            int code = 1183;
            Thread::StartOrZero("worker", FailOnWorker, &code, 0);
            for (;;)
            {
                pause();
            }
        },
        testing::ExitedWithCode(3), "^worker 1183: failed on the worker\n$");
    // A worker handler that returns still ends the process with the code.
    EXPECT_EXIT(
        {
            SetWorkerFatalErrorHandler([](int, const char* text) { std::fprintf(stderr, "noted %s\n", text); });
            int code = 5;
            Thread::StartOrZero("worker", FailOnWorker, &code, 0);
            for (;;)
            {
                pause();
            }
        },
        testing::ExitedWithCode(5), "noted failed on the worker");
}

// Runs in the test process itself and relies on the defaults being in place at the start. The
// setter returns the handler now installed, not the previous one. Null brings back the default,
// which also leaves the process as it was found.
TEST(FatalError, SetReturnsTheInstalledHandler)
{
    EXPECT_EQ(GetFatalErrorHandler(), DefaultFatalErrorHandler);
    EXPECT_EQ(SetFatalErrorHandler(ExitingHandler), ExitingHandler);
    EXPECT_EQ(GetFatalErrorHandler(), ExitingHandler);
    EXPECT_EQ(SetFatalErrorHandler(nullptr), DefaultFatalErrorHandler);

    EXPECT_EQ(GetErrorHandler(), DefaultErrorHandler);
    EXPECT_EQ(SetErrorHandler(DefaultErrorHandler), DefaultErrorHandler);
}

} // namespace
