// A whole card in one run: its folders' files filed together under one counter per day, and a
// shot's files (RAW, JPEG, sidecars) under one number, moving all or none.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/FileListing.h"
#include "engine/FileMove.h"
#include "engine/ReleaseRun.h"
#include "runtime/SystemMessage.h"
#include "TempTree.h"

using namespace engine;

namespace {

// A folder on another file system than the temporary folder's: a card.
const wchar_t kOtherVolume[] = L"Z:\\dev\\shm\\";

// Each file's row as "source > target name: error", the source relative to the card.
class Rows : public ReleaseObserver {
public:
    Rows(std::wstring card, std::wstring output, std::wstring backup = {})
        : FCard(std::move(card)), FOutput(std::move(output)), FBackup(std::move(backup)) {}
    std::wstring OutputDirectory() override { return FOutput; }
    std::wstring Label() override { return L"Trip"; }
    std::wstring BackupDirectory() override { return FBackup; }
    void FileStarting(int Index, const std::wstring&) override {
        if (Starting) Starting(Index);
    }
    bool Sorted(const std::vector<std::wstring>&, const std::vector<std::wstring>&,
                const std::vector<int>& Numbers) override {
        SortedNumbers = Numbers;
        return true;
    }
    bool FileDone(int, const FileResult& Result) override {
        std::wstring row = Result.Source.substr(FCard.size() + 1) + L" > " +
                           Result.Target.substr(Result.Target.find_last_of(L'\\') + 1) + L": ";
        row += Result.Moved() ? L"moved" : FailureReason(Result);
        Lines.push_back(row);
        Results.push_back(Result);
        return true;
    }
    std::vector<std::wstring> Lines;
    std::vector<FileResult> Results;
    std::vector<int> SortedNumbers;
    std::function<void(int)> Starting;

private:
    std::wstring FCard, FOutput, FBackup;
};

std::vector<std::wstring> Release(const TempTree& card, const std::wstring& output, ReleaseMode mode,
                                  const std::wstring& backup = {}) {
    std::vector<std::wstring> files = ListFiles(card.Path(), ListingDepth::Subfolders);
    Rows rows(card.Path(), output, backup);
    ReleaseFiles(files, rows, mode, DateSource::File, ShotFiles::Together);
    return rows.Lines;
}

// A card with two camera folders and videos under another folder: RAW+JPEG pairs, sidecars of
// both spellings (a sidecar written later than its photo), a name used in both camera folders, and
// a shot whose JPEG's new name is taken. Filed across volumes (copies) and on the card's own
// volume (renames), the plan tells what the run does, and every shot keeps one number.
TEST(ShotReleaseTest, WholeCardFilesEveryShotUnderOneNumber) {
    for (const bool sameVolume : {false, true}) {
        SCOPED_TRACE(sameVolume ? "output on the card's volume" : "output on another volume");
        TempTree card(kOtherVolume);
        TempTree disk;
        TempTree outputOnCard(kOtherVolume);
        const TempTree& output = sameVolume ? outputOnCard : disk;
        for (const wchar_t* folder : {L"DCIM", L"DCIM\\100CANON", L"DCIM\\101CANON", L"DCIM\\CANONMSC", L"PRIVATE",
                                      L"PRIVATE\\M4ROOT", L"PRIVATE\\M4ROOT\\CLIP"})
            card.MakeDirectory(folder);
        card.MakeFile(L"DCIM\\100CANON\\IMG_0001.JPG", 2023, 1, 11, 9);
        card.MakeFile(L"DCIM\\100CANON\\IMG_0001.CR2", 2023, 1, 11, 9);
        card.MakeFile(L"DCIM\\100CANON\\IMG_0001.CR2.xmp", 2023, 2, 1, 8);
        card.MakeFile(L"DCIM\\100CANON\\IMG_0002.jpg", 2023, 1, 11, 10);
        card.MakeFile(L"DCIM\\100CANON\\img_0002.XMP", 2023, 3, 1, 8);
        card.MakeFile(L"DCIM\\100CANON\\MVI_0005.MOV", 2023, 1, 12, 9);
        card.MakeFile(L"DCIM\\100CANON\\MVI_0005.THM", 2023, 1, 12, 9);
        card.MakeFile(L"DCIM\\101CANON\\IMG_0001.JPG", 2023, 1, 11, 11);
        card.MakeFile(L"DCIM\\101CANON\\IMG_0003.CR2", 2023, 1, 11, 12);
        card.MakeFile(L"DCIM\\101CANON\\IMG_0003.JPG", 2023, 1, 11, 12);
        card.MakeFile(L"DCIM\\101CANON\\IMG_0004.JPG", 2023, 1, 11, 13);
        card.MakeFile(L"DCIM\\CANONMSC\\M0100.CTG", 2023, 1, 11, 13);
        card.MakeFile(L"PRIVATE\\M4ROOT\\CLIP\\C0001.MP4", 2023, 1, 12, 8);
        output.MakeFile(L"2023-01-11_Trip_04.jpg", 2020, 1, 1);

        const std::vector<std::wstring> expected{
            L"DCIM\\100CANON\\IMG_0001.CR2 > 2023-01-11_Trip_01.cr2: moved",
            L"DCIM\\100CANON\\IMG_0001.JPG > 2023-01-11_Trip_01.jpg: moved",
            L"DCIM\\100CANON\\IMG_0001.CR2.xmp > 2023-01-11_Trip_01.cr2.xmp: moved",
            L"DCIM\\100CANON\\IMG_0002.jpg > 2023-01-11_Trip_02.jpg: moved",
            L"DCIM\\100CANON\\img_0002.XMP > 2023-01-11_Trip_02.xmp: moved",
            L"DCIM\\101CANON\\IMG_0001.JPG > 2023-01-11_Trip_03.jpg: moved",
            L"DCIM\\101CANON\\IMG_0003.CR2 > 2023-01-11_Trip_04.cr2: It stays with its shot: IMG_0003.JPG cannot move.",
            L"DCIM\\101CANON\\IMG_0003.JPG > 2023-01-11_Trip_04.jpg: " + forms::SystemMessage(ERROR_ALREADY_EXISTS),
            L"DCIM\\101CANON\\IMG_0004.JPG > 2023-01-11_Trip_05.jpg: moved",
            L"PRIVATE\\M4ROOT\\CLIP\\C0001.MP4 > 2023-01-12_Trip_01.mp4: moved",
            L"DCIM\\100CANON\\MVI_0005.MOV > 2023-01-12_Trip_02.mov: moved",
            L"DCIM\\100CANON\\MVI_0005.THM > 2023-01-12_Trip_02.thm: moved",
        };
        const std::vector<std::wstring> plan = Release(card, output.Path(), ReleaseMode::Plan);
        EXPECT_TRUE(card.Exists(L"DCIM\\100CANON\\IMG_0001.CR2")) << "a plan moves nothing";
        const std::vector<std::wstring> moves = Release(card, output.Path(), ReleaseMode::Move);
        EXPECT_EQ(moves, expected);
        EXPECT_EQ(plan, moves);
        EXPECT_EQ(output.Content(L"2023-01-11_Trip_01.cr2.xmp"), "DCIM\\100CANON\\IMG_0001.CR2.xmp");
        EXPECT_EQ(output.Content(L"2023-01-11_Trip_03.jpg"), "DCIM\\101CANON\\IMG_0001.JPG");
        EXPECT_EQ(output.Content(L"2023-01-11_Trip_04.jpg"), "2023-01-11_Trip_04.jpg");
        EXPECT_FALSE(output.Exists(L"2023-01-11_Trip_04.cr2"));
        for (const wchar_t* stays : {L"DCIM\\101CANON\\IMG_0003.CR2", L"DCIM\\101CANON\\IMG_0003.JPG",
                                     L"DCIM\\CANONMSC\\M0100.CTG"})
            EXPECT_EQ(card.Content(stays), forms::WideToUtf8(stays));
        EXPECT_FALSE(card.Exists(L"DCIM\\100CANON\\IMG_0001.CR2"));
    }
}

// The hooks' state: which block or filed copy of the run this is, and the file a hook changes.
int gCalls = 0;
std::wstring gChanged, gSecond;

void SpoilSecond(char* block, DWORD) {
    if (++gCalls == 2) block[0] ^= 1;
}

// A shot of two files fails at its second file, or after it, in each way a move can fail there:
// the first file, already under its new name (a copy, a rename, a backup), is taken back, and
// the whole shot stays on the card with a reason for each file; the next shot moves.
TEST(ShotReleaseTest, ShotThatFailsHalfWayStaysWholeOnTheCard) {
    const struct {
        const char* name;
        bool sameVolume;
        bool backup;
        CopyBlockHook copyBlock = nullptr, backupBlock = nullptr;
        MoveStepHook afterCopyFiled = nullptr;
        // Another program takes the second file's new name as its turn comes.
        bool takeSecondName = false;
        const wchar_t* failing;
        DWORD error;
    } cases[] = {
        {"the second copy reads back wrong", false, false, SpoilSecond, nullptr, nullptr, false, L"IMG_0001.JPG",
         ERROR_CRC},
        {"the second backup reads back wrong", false, true, nullptr, SpoilSecond, nullptr, false, L"IMG_0001.JPG",
         ERROR_CRC},
        {"renamed, then the second backup reads back wrong", true, true, nullptr, SpoilSecond, nullptr, false,
         L"IMG_0001.JPG", ERROR_CRC},
        {"renamed, then the second name is taken", true, false, nullptr, nullptr, nullptr, true, L"IMG_0001.JPG",
         ERROR_ALREADY_EXISTS},
        // The first photo's time changes once the second's copy stands: it may not leave its card.
        {"the first photo changes before the photos leave", false, false, nullptr, nullptr,
         [] {
             if (++gCalls != 2) return;
             HANDLE file = CreateFileW(gChanged.c_str(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
             FILETIME time = LocalToFileTime(2023, 1, 11, 9, 30, 0);
             SetFileTime(file, nullptr, nullptr, &time);
             CloseHandle(file);
         },
         false, L"IMG_0001.CR2", ERROR_FILE_INVALID},
        // The second photo cannot be deleted once both copies stand: the first, already let go,
        // is kept on the card after all.
        {"the second photo cannot leave the card", false, false, nullptr, nullptr,
         [] {
             if (++gCalls == 2) SetFileAttributesW(gSecond.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         false, L"IMG_0001.JPG", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree card(kOtherVolume);
        TempTree disk;
        TempTree outputOnCard(kOtherVolume);
        const TempTree& output = c.sameVolume ? outputOnCard : disk;
        disk.MakeDirectory(L"backup");
        card.MakeFile(L"IMG_0001.CR2", 2023, 1, 11, 9);
        card.MakeFile(L"IMG_0001.JPG", 2023, 1, 11, 9);
        card.MakeFile(L"IMG_0002.JPG", 2023, 1, 11, 10);
        gCalls = 0;
        gChanged = card.Path(L"IMG_0001.CR2");
        gSecond = card.Path(L"IMG_0001.JPG");
        BeforeCopyBlockWritten = c.copyBlock;
        BeforeBackupBlockWritten = c.backupBlock;
        AfterCopyFiled = c.afterCopyFiled;
        std::vector<std::wstring> files = ListFiles(card.Path(), ListingDepth::Subfolders);
        Rows rows(card.Path(), output.Path(), c.backup ? disk.Path(L"backup") : std::wstring());
        if (c.takeSecondName)
            rows.Starting = [&output](int index) {
                if (index == 1) output.MakeFile(L"2023-01-11_Trip_01.jpg", 2020, 1, 1);
            };
        ReleaseFiles(files, rows, ReleaseMode::Move, DateSource::File, ShotFiles::Together);
        BeforeCopyBlockWritten = nullptr;
        BeforeBackupBlockWritten = nullptr;
        AfterCopyFiled = nullptr;

        ASSERT_EQ(rows.Results.size(), 3u);
        for (int m = 0; m < 2; ++m) {
            const FileResult& result = rows.Results[m];
            const bool failing = result.Source.ends_with(c.failing);
            EXPECT_EQ(result.Error, failing ? c.error : kErrorShotStaysTogether) << rows.Lines[m];
            EXPECT_EQ(result.BackupFailed, failing && c.backup && c.backupBlock != nullptr) << rows.Lines[m];
            EXPECT_TRUE(result.Leftover.empty()) << rows.Lines[m];
            EXPECT_EQ(result.ShotFailure, failing ? L"" : c.failing) << rows.Lines[m];
        }
        EXPECT_TRUE(rows.Results[2].Moved());
        EXPECT_EQ(card.Content(L"IMG_0001.CR2"), "IMG_0001.CR2");
        EXPECT_EQ(card.Content(L"IMG_0001.JPG"), "IMG_0001.JPG");
        // Only the next shot's files stand in the output and the backup: no copy, no temporary file.
        std::vector<std::wstring> left = ListFiles(output.Path());
        std::sort(left.begin(), left.end());
        std::vector<std::wstring> expected{output.Path(L"2023-01-11_Trip_02.jpg")};
        if (c.takeSecondName) expected.insert(expected.begin(), output.Path(L"2023-01-11_Trip_01.jpg"));
        EXPECT_EQ(left, expected);
        std::vector<std::wstring> backedUp;
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW(disk.Path(L"backup\\*").c_str(), &entry);
        do
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) backedUp.push_back(entry.cFileName);
        while (FindNextFileW(find, &entry));
        FindClose(find);
        EXPECT_EQ(backedUp, c.backup ? std::vector<std::wstring>{L"2023-01-11_Trip_02.jpg"} : std::vector<std::wstring>{});
    }
}

// The numbers the run names its files by, handed over before any file moves: one per shot.
TEST(ShotReleaseTest, SortedNumbersFollowTheShots) {
    TempTree card;
    card.MakeFile(L"IMG_0001.CR2", 2023, 1, 11, 9);
    card.MakeFile(L"IMG_0001.JPG", 2023, 1, 11, 9);
    card.MakeFile(L"IMG_0002.JPG", 2023, 1, 11, 10);
    card.MakeFile(L"IMG_0003.JPG", 2023, 1, 12, 10);
    for (const ShotFiles shots : {ShotFiles::Apart, ShotFiles::Together}) {
        std::vector<std::wstring> files = ListFiles(card.Path());
        Rows rows(card.Path(), L"");
        ReleaseFiles(files, rows, ReleaseMode::Plan, DateSource::File, shots);
        const std::vector<int> expected =
            shots == ShotFiles::Together ? std::vector<int>{1, 1, 2, 1} : std::vector<int>{1, 2, 3, 1};
        EXPECT_EQ(rows.SortedNumbers, expected);
    }
}

}  // namespace
