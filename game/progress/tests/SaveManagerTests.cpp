/*
 * Runs SaveManager through first starts, loads, saves and failures and checks what the player
 * would see and what ends up stored. In the tests over scripted back ends, a test sets the file
 * bytes, read errors or write results, calls a load or a save, and steps Update one frame at a
 * time. It then compares the dialog log and the write, read and poll counters. Releasing a button
 * answers a dialog and acts at once, without a further Update. The on-disk tests at the end put
 * the cloud and local disk back ends over a temporary folder. The manager is a single global
 * instance, so one must be destroyed before the next is created.
 */
#include "progress/SaveManager.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"
#include "online/CloudStorage.h"
#include "online/LocalDiskStorage.h"
#include "progress/SavedDataFiles.h"
#include "progress/tests/SaveManagerRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using save_rig::FileBytes;
using save_rig::ScopedSaveManager;
using Log = std::vector<std::string>;

// Builds a stored file with the real writer, then replaces its first four bytes by the wanted
// format number. Title 0 is unlocked unless another is asked for, so a test can tell this record
// from a fresh one.
FileBytes ProgressFile(uint64_t userId, uint32_t titleUnlocked = 0, int32_t format = kProgressFileFormat)
{
    PlayerProgress progress;
    progress.UnlockTitle(titleUnlocked);
    ByteBuffer buffer;
    WriteProgressFile(progress, userId, buffer);
    FileBytes bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    // The format is stored low byte first: format 7 becomes 07 00 00 00. Shifting an unsigned
    // value gives this order on every host.
    for (int i = 0; i < 4; ++i)
    {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(format) >> (8 * i));
    }
    return bytes;
}

// The progress a stored file holds, for the user of this run; false when it is not one.
bool ReadsBack(const FileBytes& file, PlayerProgress& progress)
{
    ByteReader reader(file.data(), file.size());
    return ReadProgressFile(reader, GetUserId(), progress);
}

TEST(SaveManager, AFirstStartWritesAFreshProgressBehindTheSavingIndicatorForMoreThanOneAndAHalfSeconds)
{
    // Each frame moves the indicator's clock by 0.25 s: hidden at the frame that passes 1.5 s.
    ScopedSaveManager saves(0.25f);
    SaveManager& manager = saves.Manager();
    EXPECT_EQ(manager.GetPlayerProgress(), nullptr);
    manager.LoadPlayerProgress();
    // The record is there as soon as the load call returns, before any Update.
    ASSERT_NE(manager.GetPlayerProgress(), nullptr);
    EXPECT_EQ(saves.cloud->written, 1);
    PlayerProgress stored;
    ASSERT_TRUE(ReadsBack(*saves.cloud->file, stored));
    EXPECT_TRUE(manager.IsSaving());

    // The limit of 20 frames turns an indicator that never hides into a failed check instead of an
    // endless loop.
    int frames = 0;
    while (manager.IsSaving() && frames < 20)
    {
        manager.Update(0.0f);
        ++frames;
        // The "hide" must be logged in the very frame in which IsSaving turns false, neither
        // earlier nor later.
        EXPECT_EQ(saves.dialogs.log.back() == "hide", !manager.IsSaving()) << frames;
    }
    // Six frames make exactly 1.5 s, which is not yet past the limit; the seventh reaches 1.75 s
    // and hides the indicator.
    EXPECT_EQ(frames, 7); // 1.75 s
    EXPECT_EQ(saves.dialogs.log, (Log{"saving", "hide"}));
    EXPECT_FALSE(manager.IsBusy());

    // A save that succeeds at once keeps the indicator up as long.
    EXPECT_TRUE(manager.SaveSettings());
    EXPECT_EQ(saves.local->written, 1);
    EXPECT_EQ(saves.UpdateUntilIdle(), 7);
    EXPECT_EQ(saves.dialogs.log, (Log{"saving", "hide", "saving", "hide"}));
    // Every frame polls both back ends.
    EXPECT_EQ(saves.cloud->polls, 14);
    // Seven frames for each of the two saves give 14, although the first save went to the cloud
    // back end and the second to the local one.
    EXPECT_EQ(saves.local->polls, 14);
}

// One row per read failure and per check of the payload: the dialog, and what each button does.
TEST(SaveManager, LoadFailuresEndInTheirDialogAndTheButtonsDoWhatTheDialogSays)
{
    // What "btnRight" does: write the fresh record over the file, load once more, or play on with
    // saving off. "btnLeft" needs no column, since in the two-button dialogs it turns saving off
    // in each row.
    enum class Right
    {
        RewritesFresh,
        ReadsAgain,
        GoesOnWithoutSaving
    };
    struct Case
    {
        const char* what;
        // Prepares the cloud back end before the load, by scripting a read error or by storing a
        // file that the reader must refuse.
        std::function<void(save_rig::ScriptedStorage&)> arrange;
        // The number that the dialog log shows after "dialog ".
        int dialog;
        bool twoButtons;
        Right right;
    };
    const uint64_t user = GetUserId();
    const Case cases[] = {
        {"unknown read error", [](auto& s) { s.readErrors = {kLoadErrorUnknown}; }, 1, true,
         Right::ReadsAgain},
        {"corrupt", [](auto& s) { s.readErrors = {kLoadErrorCorrupt}; }, 3, true, Right::RewritesFresh},
        {"disk read error", [](auto& s) { s.readErrors = {kLoadErrorDiskRead}; }, 0, true, Right::ReadsAgain},
        {"data folder unavailable", [](auto& s) { s.readErrors = {kLoadErrorCloudUnavailable}; }, 2, false,
         Right::GoesOnWithoutSaving},
        {"a code no back end reports", [](auto& s) { s.readErrors = {9}; }, 1, true, Right::ReadsAgain},
        {"another format", [user](auto& s) { s.file = ProgressFile(user, 0, 7); }, 3, true,
         Right::RewritesFresh},
        {"another user's file", [user](auto& s) { s.file = ProgressFile(user ^ 0x10u); }, 3, true,
         Right::RewritesFresh},
        {"bytes after the record",
         [user](auto& s)
         {
             s.file = ProgressFile(user);
             // The record itself is whole here; the one extra byte is what gets the file refused.
             s.file->push_back(0);
         },
         3, true, Right::RewritesFresh},
        {"a cut-off record",
         [user](auto& s)
         {
             s.file = ProgressFile(user);
             // The cut is at the end, so format and user id are still right and the refusal has to
             // come from reading the record.
             s.file->resize(s.file->size() - 3);
         },
         3, true, Right::RewritesFresh},
        {"no header",
         [](auto& s) {
             // The braces list two bytes, 8 and 0, which is too short even for the four-byte
             // format number.
             s.file = FileBytes{8, 0};
         },
         3, true, Right::RewritesFresh},
    };
    for (const Case& c : cases)
    {
        for (const char* button : {"btnLeft", "btnRight"})
        {
            SCOPED_TRACE(std::string(c.what) + ", " + button);
            // Each button gets its own manager, because an answer can switch saving off for the
            // rest of that manager's life.
            ScopedSaveManager saves;
            SaveManager& manager = saves.Manager();
            c.arrange(*saves.cloud);
            // A copy taken before the load, to show later that neither the failure nor "btnLeft"
            // touched the file.
            const std::optional<FileBytes> before = saves.cloud->file;
            manager.LoadPlayerProgress();
            // A fresh record at once; the file stays until the player answers.
            ASSERT_NE(manager.GetPlayerProgress(), nullptr);
            // The files from ProgressFile have title 0 unlocked, so a locked title 0 shows that
            // nothing was taken over from a refused one.
            EXPECT_FALSE(manager.GetPlayerProgress()->IsTitleUnlocked(0));
            // Two frames but one log entry: the dialog is opened once and not again on each
            // Update.
            manager.Update(0.0f);
            manager.Update(0.0f);
            EXPECT_EQ(saves.dialogs.log, Log{"dialog " + std::to_string(c.dialog)});
            EXPECT_EQ(saves.cloud->file, before);
            EXPECT_TRUE(manager.IsBusy());
            EXPECT_EQ(saves.cloud->written, 0);

            saves.dialogs.Release(button);
            if (std::string(button) == "btnLeft")
            {
                if (!c.twoButtons)
                {
                    // A one-button dialog has no left button: nothing happens.
                    EXPECT_EQ(saves.dialogs.log.size(), 1u);
                    EXPECT_TRUE(manager.IsBusy());
                    // The one-button dialog is closed with its real button, so that the checks
                    // below hold for both kinds of dialog.
                    saves.dialogs.Release("btnRight");
                }
                EXPECT_EQ(saves.dialogs.log.back(), "hide");
                EXPECT_FALSE(manager.IsBusy());
                // With saving off both kinds of save are refused, the settings too, although it
                // was the progress that failed to load.
                EXPECT_FALSE(manager.SavePlayerProgress());
                EXPECT_FALSE(manager.SaveSettings());
                EXPECT_EQ(saves.cloud->written + saves.local->written, 0);
                EXPECT_EQ(saves.cloud->file, before);
                continue;
            }
            // No Update has run since the button, so the dialog is hidden by the answer itself.
            EXPECT_EQ(saves.dialogs.log, (Log{"dialog " + std::to_string(c.dialog), "hide"}));
            switch (c.right)
            {
            case Right::RewritesFresh:
            {
                EXPECT_EQ(saves.cloud->written, 1);
                PlayerProgress stored;
                // The file now passes the same checks that the old one failed, for the current
                // user.
                EXPECT_TRUE(ReadsBack(*saves.cloud->file, stored));
                EXPECT_TRUE(manager.IsSavingEnabled());
                break;
            }
            case Right::ReadsAgain:
                // The script held a single error, so the second read gets through to the storage.
                EXPECT_EQ(saves.cloud->reads, 2);
                // Nothing was there the second time: a first start's fresh file.
                EXPECT_EQ(saves.cloud->written, 1);
                break;
            case Right::GoesOnWithoutSaving:
                // Still one read: the answer neither tries the folder again nor writes to it.
                EXPECT_EQ(saves.cloud->reads, 1);
                EXPECT_FALSE(manager.IsBusy());
                EXPECT_FALSE(manager.SavePlayerProgress());
                EXPECT_EQ(saves.cloud->written, 0);
                break;
            }
        }
    }
}

TEST(SaveManager, AFileWhoseIdDiffersOnlyInTheUpperHalfIsTheUsers)
{
    ScopedSaveManager saves;
    // The mask flips the 32 upper bits of the id and leaves the lower 32 alone. The row for
    // another user's file above flips 0x10, a bit of the lower half, and is refused.
    saves.cloud->file = ProgressFile(GetUserId() ^ 0xFFFFFFFF00000000u, 4);
    saves.Manager().LoadPlayerProgress();
    EXPECT_FALSE(saves.Manager().IsBusy());
    ASSERT_NE(saves.Manager().GetPlayerProgress(), nullptr);
    // Title 4 can only come from the stored file, so it was accepted and not replaced by a fresh
    // record.
    EXPECT_TRUE(saves.Manager().GetPlayerProgress()->IsTitleUnlocked(4));
    saves.Manager().Update(0.0f);
    // A load that succeeds shows neither dialog nor indicator and writes nothing back.
    EXPECT_TRUE(saves.dialogs.log.empty());
    EXPECT_EQ(saves.cloud->written, 0);
}

// One row per write result: the dialog (the indicator never shows), and what "btnRight" does.
TEST(SaveManager, SaveFailuresEndInTheirDialog)
{
    struct Case
    {
        // The code that the back end returns for the first write. Codes 4 and 6 both end in dialog
        // 6, the second as the code no back end reports.
        uint8_t result;
        int dialog;
        bool savesAgain; // else saving is off from then on
    };
    // A code no back end reports is an unknown write error: the save must still end.
    const Case cases[] = {{1, 3, true}, {2, 4, false}, {3, 5, true},
                          {4, 6, true}, {5, 7, false}, {6, 6, true}};
    for (const Case& c : cases)
    {
        // Settings are written by the local back end and progress by the cloud one; the same code
        // must lead to the same dialog for both.
        for (const bool settings : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.result) + (settings ? " settings" : " progress"));
            ScopedSaveManager saves;
            SaveManager& manager = saves.Manager();
            // Gives the manager a record, without which there is no progress to save.
            saves.Progress();
            save_rig::ScriptedStorage& storage = settings ? *saves.local : *saves.cloud;
            storage.writeResults = {c.result};
            // True means that the save was taken on, not that it was written: it is returned
            // although the write fails.
            EXPECT_TRUE(settings ? manager.SaveSettings() : manager.SavePlayerProgress());
            // For codes 2 and 5 saving is already off here, before the player has answered the
            // dialog.
            EXPECT_EQ(manager.IsSavingEnabled(), c.savesAgain);
            manager.Update(0.0f);
            manager.Update(0.0f);
            EXPECT_EQ(saves.dialogs.log, Log{"dialog " + std::to_string(c.dialog)});
            // A save counts as running for as long as its failure dialog waits.
            EXPECT_TRUE(manager.IsSaving());

            saves.dialogs.Release("btnRight");
            // The retry happens inside Release, and the one scripted failure is used up by then.
            // The counter leaves out failed writes, so a retry makes it 1 and not 2.
            EXPECT_EQ(storage.written, c.savesAgain ? 1 : 0);
            saves.UpdateUntilIdle();
            EXPECT_EQ(saves.dialogs.log.back(), "hide");
            EXPECT_EQ(manager.SavePlayerProgress(), c.savesAgain);
            // Refused in every row, for one of two reasons: saving is off, or the save started on
            // the line above is still running.
            EXPECT_EQ(manager.SavePlayerProgressThen(MakeDelegate(&saves, &ScopedSaveManager::Ignore)),
                      false);
        }
    }
}

// A save asked for while a failed one's dialog waits runs after the answer; the failed file is the
// one the retry writes.
TEST(SaveManager, ASaveAskedForWhileAFailureDialogWaitsFollowsTheRetry)
{
    ScopedSaveManager saves;
    SaveManager& manager = saves.Manager();
    // Title 9 marks the record, so that the file written later can be recognised.
    saves.Progress().UnlockTitle(9);
    saves.local->writeResults = {kSaveResultDiskWrite};
    EXPECT_TRUE(manager.SaveSettings());
    manager.Update(0.0f);
    // Both requests below are accepted while the dialog is open, but they are only noted: nothing
    // reaches a back end before the answer.
    EXPECT_TRUE(manager.SavePlayerProgress());
    EXPECT_TRUE(manager.SaveSettings()); // asked twice, written once
    EXPECT_EQ(saves.cloud->written, 0);

    saves.dialogs.Release("btnRight");
    // Release retries the failed settings and nothing else; the waiting progress save needs the
    // next Update.
    EXPECT_EQ(saves.local->written, 1);
    EXPECT_EQ(saves.cloud->written, 0);
    manager.Update(0.0f);
    EXPECT_EQ(saves.cloud->written, 1);
    PlayerProgress stored;
    ASSERT_TRUE(ReadsBack(*saves.cloud->file, stored));
    EXPECT_TRUE(stored.IsTitleUnlocked(9));
    saves.UpdateUntilIdle();
    EXPECT_EQ(saves.local->written, 1);
    // The first "saving" belongs to the settings retry, the second to the waiting progress save
    // one frame later. The indicator is still up at that point, so there is one "hide" for both.
    EXPECT_EQ(saves.dialogs.log, (Log{"dialog 5", "hide", "saving", "saving", "hide"}));

    // Disabling saving on the dialog drops what waited.
    saves.local->writeResults = {kSaveResultDiskWrite};
    EXPECT_TRUE(manager.SaveSettings());
    manager.Update(0.0f);
    EXPECT_TRUE(manager.SavePlayerProgress());
    // This time the player turns saving off, so the cloud count stays at the 1 from the first
    // half.
    saves.dialogs.Release("btnLeft");
    saves.UpdateUntilIdle();
    EXPECT_EQ(saves.cloud->written, 1);
    EXPECT_FALSE(manager.IsBusy());
}

// A second save while the indicator is up is written at once, not dropped; the indicator then
// stays its full time from the second.
TEST(SaveManager, ASaveAskedForWhileTheIndicatorIsUpIsWrittenAtOnce)
{
    ScopedSaveManager saves(0.25f);
    SaveManager& manager = saves.Manager();
    saves.Progress();
    EXPECT_TRUE(manager.SaveSettings());
    // Four frames bring the indicator to 1.0 s, still short of the 1.5 s at which it may go.
    for (int frame = 0; frame < 4; ++frame)
    {
        manager.Update(0.0f);
    }
    ASSERT_TRUE(manager.IsSaving());
    EXPECT_TRUE(manager.SavePlayerProgress());
    EXPECT_EQ(saves.cloud->written, 1);
    // Seven frames again, counted from the second save. Had the clock run on from the first, three
    // more would have been enough.
    EXPECT_EQ(saves.UpdateUntilIdle(), 7);
    EXPECT_EQ(saves.dialogs.log, (Log{"saving", "saving", "hide"}));
}

TEST(SaveManager, SavePlayerProgressThenHandsTheResultOverAndIsRefusedWhileASaveRuns)
{
    ScopedSaveManager saves;
    SaveManager& manager = saves.Manager();
    std::vector<uint8_t> results;
    // Collects the results in the order they are handed over. The delegate is made from its
    // address, so it has to outlive the saves.
    struct Recorder
    {
        std::vector<uint8_t>* results;
        void On(uint8_t result) { results->push_back(result); }
    } recorder{&results};
    const auto onWritten = MakeDelegate(&recorder, &Recorder::On);
    EXPECT_FALSE(manager.SavePlayerProgressThen(onWritten)); // nothing loaded yet
    saves.Progress();
    saves.cloud->writeResults = {kSaveResultCloudWrite};
    // Accepted although the write fails, since the failure goes to the delegate and not into the
    // return value.
    EXPECT_TRUE(manager.SavePlayerProgressThen(onWritten));
    // The caller's to handle: no dialog, saving stays on.
    manager.Update(0.0f);
    EXPECT_TRUE(saves.dialogs.log.empty());
    EXPECT_TRUE(manager.IsSavingEnabled());
    // The failed write left no save running, so the next one is accepted without waiting for idle.
    EXPECT_TRUE(manager.SavePlayerProgressThen(onWritten));
    // No Update has run since the second call, so its result was handed over inside the call.
    EXPECT_EQ(results, (std::vector<uint8_t>{kSaveResultCloudWrite, kSaveResultWritten}));
    EXPECT_TRUE(manager.SavePlayerProgress());
    // The plain save before it keeps its indicator up, and that counts as a running save.
    EXPECT_FALSE(manager.SavePlayerProgressThen(onWritten));
    // The two writes are the second one with a delegate and the plain one; the failed first is not
    // counted.
    EXPECT_EQ(saves.cloud->written, 2);
}

TEST(SaveManager, TheSettingsVolumesReachSoundMusicAndAmbienceUnderTheRecordsCaps)
{
    // The record holds the upper limit for each group: 0.8 for sound, 0.5 for music and 0.3 for
    // ambience.
    AudioProperties record;
    record.m_soundVolume = 0.8f;
    record.m_musicVolume = 0.5f;
    record.m_ambienceVolume = 0.3f;
    AudioProperties::Set(&record);
    CreateSoundSystem(SoundOutput::Silent);
    SetSoundGroupVolume(kSoundGroupMusic, 0.4f);

    {
        // Created, the manager applies the settings it was given, each under its cap.
        GameSettings given(1280, 720);
        given.SetSoundVolume(0.9f);
        // No dialogs are passed, as this test neither loads nor saves. The manager takes over the
        // back ends and the timer.
        SaveManager::CreateInstance(nullptr, given, OwnedPtr<SaveStorage>(new save_rig::ScriptedStorage()),
                                    OwnedPtr<SaveStorage>(new save_rig::ScriptedStorage()),
                                    OwnedPtr<Timer>(new save_rig::SteppedTimer(0.1f)));
        // The wanted 0.9 is cut to the cap of 0.8. The settings set no music volume, and the 0.4
        // set above stays because it is below its cap of 0.5.
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.8f);
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.4f);
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.3f);
    }
    GameSettings settings(1280, 720);
    settings.SetSoundVolume(0.6f);
    settings.SetMusicVolume(0.7f);
    settings.SetAmbienceVolume(0.2f);
    SaveManager::Instance()->ApplySoundVolumes(settings);
    // The cap is a limit and not a factor: 0.6 stays 0.6, where multiplying by 0.8 would give
    // 0.48. The music's 0.7 comes down to 0.5.
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.6f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.5f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.2f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 1.0f);

    // Taken down in the reverse order of setting up; the pointer to the local record is cleared
    // last, before the record goes out of scope.
    SaveManager::DestroyInstance();
    DestroySoundSystem();
    AudioProperties::Set(nullptr);
}

// Runs of the game over the real back ends in a private home: what one run saves the next reads.
class SaveManagerOnDisk : public testing::Test
{
protected:
    // One run of the game: the constructor creates the global manager and the destructor destroys
    // it. Two runs must not overlap, which is why the tests put each in its own block.
    struct Run
    {
        // A member, so it is still alive while the destructor's body destroys the manager that
        // uses it.
        save_rig::RecordingDialogs dialogs;
        explicit Run(const GameSettings& settings)
        {
            SaveManager::CreateInstance(&dialogs, settings, OwnedPtr<SaveStorage>(new CloudStorage()),
                                        OwnedPtr<SaveStorage>(new LocalDiskStorage()),
                                        OwnedPtr<Timer>(new save_rig::SteppedTimer(0.5f)));
        }
        ~Run() { SaveManager::DestroyInstance(); }
        SaveManager& Manager() { return *SaveManager::Instance(); }
        void UpdateUntilIdle()
        {
            // Steps the file system along with the manager, and gives up after 100 frames so that
            // a save that never ends cannot hang the test.
            for (int frame = 0; frame < 100 && Manager().IsBusy(); ++frame)
            {
                Manager().Update(0.0f);
                FileSystem::Update();
            }
        }
    };
    std::string AutoSave() const { return std::string(GetUserDataFolder().Text()) + "/auto.sav"; }

    // Declared before the platform, which is built from it: the folder is made first and removed
    // last.
    TemporaryFolder m_folder;
    StartedPlatform<TemporaryFolder> m_platform{m_folder};
};

TEST_F(SaveManagerOnDisk, ATitleSavedInOneRunIsReadInTheNext)
{
    GameSettings settings(1024, 768);
    {
        Run first(settings);
        first.Manager().LoadPlayerProgress();
        first.UpdateUntilIdle();
        ASSERT_TRUE(std::filesystem::exists(AutoSave()));
        first.Manager().GetPlayerProgress()->UnlockTitle(7);
        first.Manager().GetSettings()->SetShadow(2);
        EXPECT_TRUE(first.Manager().SavePlayerProgress());
        // Waiting until idle between the saves gives each one its own "hide" in the log below.
        first.UpdateUntilIdle();
        EXPECT_TRUE(first.Manager().SaveSettings());
        first.UpdateUntilIdle();
        EXPECT_EQ(first.dialogs.log, (Log{"saving", "hide", "saving", "hide", "saving", "hide"}));
    }
    // The settings file has a fixed size, whatever the values in it.
    EXPECT_EQ(std::filesystem::file_size(std::string(GetConfigFolder().Text()) + "/settings.dat"),
              LocalDiskStorage::kFileSize);
    {
        Run second(settings);
        second.Manager().LoadPlayerProgress();
        second.UpdateUntilIdle();
        ASSERT_NE(second.Manager().GetPlayerProgress(), nullptr);
        EXPECT_TRUE(second.Manager().GetPlayerProgress()->IsTitleUnlocked(7));
        // A sound file is read without any dialog or write, so this run logs nothing.
        EXPECT_TRUE(second.dialogs.log.empty());
    }
    // An empty file is damage: its dialog, and the fresh record written over it on "btnRight".
    std::ofstream(AutoSave(), std::ios::trunc).close();
    {
        Run third(settings);
        third.Manager().LoadPlayerProgress();
        third.Manager().Update(0.0f);
        EXPECT_EQ(third.dialogs.log, Log{"dialog 3"});
        // The damaged file is still as it was while the dialog waits.
        EXPECT_EQ(std::filesystem::file_size(AutoSave()), 0u);
        third.dialogs.Release("btnRight");
        third.UpdateUntilIdle();
        EXPECT_GT(std::filesystem::file_size(AutoSave()), 0u);
        EXPECT_FALSE(third.Manager().GetPlayerProgress()->IsTitleUnlocked(7));
    }
    // "Remove saved data" keeps the damaged file beside, never over an earlier one.
    EXPECT_TRUE(std::filesystem::exists(AutoSave() + ".damaged"));
    // Zero bytes: what was put aside is the empty file itself and not the fresh record.
    EXPECT_EQ(std::filesystem::file_size(AutoSave() + ".damaged"), 0u);
    // Text this time, so that the second damaged file can be told from the empty first one.
    std::ofstream(AutoSave(), std::ios::trunc) << "damaged twice";
    {
        Run fourth(settings);
        fourth.Manager().LoadPlayerProgress();
        fourth.Manager().Update(0.0f);
        fourth.dialogs.Release("btnRight");
        fourth.UpdateUntilIdle();
        // The name ending in ".damaged" is already taken, so the second file gets "-2" and the
        // manager reports that path.
        EXPECT_EQ(fourth.Manager().GetDamagedProgressAside(), String((AutoSave() + ".damaged-2").c_str()));
    }
    std::ifstream kept(AutoSave() + ".damaged-2");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "damaged twice");
    EXPECT_EQ(std::filesystem::file_size(AutoSave() + ".damaged"), 0u);
}

TEST_F(SaveManagerOnDisk, ADataFolderThatCannotBeWrittenMeansARunWithoutSaving)
{
    // A file where the data folder should be: nothing can be made inside it.
    std::filesystem::remove_all(GetUserDataFolder().Text());
    std::ofstream(GetUserDataFolder().Text()) << "in the way";
    Run run{GameSettings(1024, 768)};
    run.Manager().LoadPlayerProgress();
    run.Manager().Update(0.0f);
    // Dialog 7 belongs to write result 5 in the table of save failures. The load finds no file and
    // counts as a first start, and it is writing the fresh record that fails.
    EXPECT_EQ(run.dialogs.log, Log{"dialog 7"});
    run.dialogs.Release("btnRight");
    EXPECT_FALSE(run.Manager().IsBusy());
    EXPECT_FALSE(run.Manager().SavePlayerProgress());
    // The settings are the local back end's and not saved either: saving is off for the run.
    EXPECT_FALSE(run.Manager().SaveSettings());
    // The player can still go on with a record in memory, though it will not be stored.
    ASSERT_NE(run.Manager().GetPlayerProgress(), nullptr);
}

TEST_F(SaveManagerOnDisk, ADataFolderThatCannotBeSearchedIsUnavailable)
{
    // A folder that is a loop of links cannot be looked into, as one without search permission.
    std::filesystem::remove_all(GetUserDataFolder().Text());
    // The link points to itself, so every lookup through it fails. Unlike removed permission bits,
    // this also works when the tests run as root.
    std::filesystem::create_symlink(GetUserDataFolder().Text(), GetUserDataFolder().Text());
    Run run{GameSettings(1024, 768)};
    run.Manager().LoadPlayerProgress();
    run.Manager().Update(0.0f);
    // Dialog 2 comes from the read side. A folder that cannot be looked into is not taken for one
    // without a save, so no fresh file is tried.
    EXPECT_EQ(run.dialogs.log, Log{"dialog 2"});
    run.dialogs.Release("btnLeft");
    EXPECT_TRUE(run.Manager().IsBusy()) << "a one-button dialog";
    run.dialogs.Release("btnRight");
    EXPECT_FALSE(run.Manager().IsBusy());
    EXPECT_FALSE(run.Manager().SavePlayerProgress());
    ASSERT_NE(run.Manager().GetPlayerProgress(), nullptr);
}
} // namespace
