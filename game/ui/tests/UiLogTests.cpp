// The movies' lines reach standard error, one each, and a flood of them is thinned.
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "ui/UiLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// What the log wrote, line by line.
std::vector<std::string> LinesOf(std::FILE* file)
{
    std::vector<std::string> lines;
    // Reading starts from the top and leaves the position at the end, so a call returns all lines
    // so far, not just new ones.
    std::rewind(file);
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr)
    {
        // fgets keeps the newline, which is why the expected texts end in one. A line longer than
        // the buffer would arrive as several entries.
        lines.emplace_back(buffer);
    }
    return lines;
}

struct UiLogFixture
{
    // The clock reads `now` through `this` at the time of the call, so a test moves time by
    // changing the member. `file` is declared before `log` and so is set when the log is built.
    UiLogFixture() : file(std::tmpfile()), log(new UiLog(file, [this]() { return now; })) {}
    ~UiLogFixture() { std::fclose(file); }

    std::FILE* file;
    double now = 100.0;
    SharedPtr<UiLog> log;
};
} // namespace

TEST(UiLog, AScriptErrorBecomesOneLineOnTheErrorStream)
{
    // Declared before the loader, so it is destroyed after it and the file outlives the loader's
    // use of the log.
    UiLogFixture fixture;
    GFxLoader loader;
    loader.SetState(GFxState_Log, fixture.log);
    MovieData data;
    data.frameCount = 1;
    data.frameRate = 30.0f;
    data.stageWidth = 64;
    data.stageHeight = 64;
    data.script = "function Broken() error('out of order') end";
    class Opener : public GFxFileOpener
    {
    public:
        explicit Opener(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
        // The path is ignored: whatever the loader asks for, it gets the one broken movie.
        bool ReadFile(const char*, size_t, std::vector<uint8_t>& bytes) override
        {
            bytes = m_bytes;
            return true;
        }
        std::vector<uint8_t> m_bytes;
    };
    loader.SetState(GFxState_FileOpener, SharedPtr<GFxState>(new Opener(WriteMovieFile(data))));
    SharedPtr<GFxMovieView> view = loader.CreateMovie("Movies/broken.gfx", 0)->CreateInstance(true);
    EXPECT_FALSE(view->Invoke("Broken", nullptr, nullptr, 0));
    const std::vector<std::string> lines = LinesOf(fixture.file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "vellmoor: movie: Movie \"Movies/broken.gfx\": Broken: movie:1: out of order\n");
}

TEST(UiLog, AFloodPassesABurstThenALineASecondCountingWhatItDropped)
{
    UiLogFixture fixture;
    for (int line = 0; line < 100; ++line)
    {
        fixture.log->LogMessage(("line " + std::to_string(line)).c_str());
    }
    std::vector<std::string> lines = LinesOf(fixture.file);
    ASSERT_EQ(lines.size(), static_cast<size_t>(UiLog::kBurstLines));
    EXPECT_EQ(lines.back(), "vellmoor: movie: line 9\n");

    fixture.now += 1.0;
    std::fseek(fixture.file, 0, SEEK_END);
    fixture.log->LogMessage("line 100");
    fixture.log->LogMessage("line 101");
    lines = LinesOf(fixture.file);
    ASSERT_EQ(lines.size(), static_cast<size_t>(UiLog::kBurstLines) + 1);
    EXPECT_EQ(lines.back(), "vellmoor: movie: (90 dropped) line 100\n");

    // A quiet while fills the burst again.
    fixture.now += 60.0;
    std::fseek(fixture.file, 0, SEEK_END);
    for (int line = 0; line < 10; ++line)
    {
        fixture.log->LogMessage("again");
    }
    lines = LinesOf(fixture.file);
    ASSERT_EQ(lines.size(), static_cast<size_t>(UiLog::kBurstLines) + 11);
    EXPECT_EQ(lines[lines.size() - 10], "vellmoor: movie: (1 dropped) again\n");
}
