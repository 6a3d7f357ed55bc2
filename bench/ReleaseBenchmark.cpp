// The benchmark. Every figure is measured beside its baseline in the same
// round, and the rounds take turns, so that a machine shared with other work
// loads both alike:
//
// - One volume, for each N (default 2000 and 10000): N photos filed through the
//   real window (while another thread keeps asking it for an answer and counts
//   its frames), through KamdropCmd.exe, through the engine in this process, and
//   by a plain loop of date-sorted MoveFileExW calls.
// - Across volumes: 300 photos of 3 MiB from a card on another file system (a
//   tmpfs) through the window and the engine, against a plain loop of copying
//   moves that flushes each file before it deletes the photo, and one that does not.
// - Start-up and memory: Kamdrop and a minimal window with the same manifest and
//   a themed list and status bar, started in turns.
// - Where a file's time goes: the engine's steps and the verified copy's steps,
//   each timed on its own.
//
// At the end a table: each figure with its median, its range over the rounds and its goal.
//
// - A backup folder: the same 300 photos by the engine without a backup, with the
//   backup on the output's disk, and with it on another volume (a tmpfs).
// - Dates from the photos' records: 2000 JPEGs of 3 MiB with an Exif block filed by
//   KamdropCmd with --date=photo and without, in turns; and the bytes the capture-time
//   reader reads of each of 50 MOV clips whose movie header is at the end.
// - A whole card: 10000 photos in 20 camera folders of 500, filed with the subfolders,
//   against the same photos in one folder, by the engine, by KamdropCmd and by the window.
//
//   kamdrop_bench.exe [--rounds R] [--emulated] [N...]
//   kamdrop_bench.exe [--rounds R] --backup-only   the backup folder's comparison alone
//   kamdrop_bench.exe [--rounds R] --dates-only    the photo dates' comparison alone
//   kamdrop_bench.exe [--rounds R] --across-only   the comparison across volumes alone
//   kamdrop_bench.exe [--rounds R] --card-only     the whole card's comparison alone
//   kamdrop_bench.exe --only PART [N]   one run of one part, for a trace of Wine server requests:
//                                       window, console, engine, plain, across-window, across-engine,
//                                       across-flushed, across-backup-disk, across-backup-other,
//                                       start, start-minimal, dates-file, dates-photo (KamdropCmd
//                                       on JPEGs with an Exif block); or the steps alone:
//                                       steps, copy-steps

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "KamdropDriver.h"
#include "MediaTestFiles.h"
#include "TempTree.h"
#include "engine/Crc32c.h"
#include "engine/FileDates.h"
#include "engine/FileListing.h"
#include "engine/FileMove.h"
#include "engine/ReleaseRun.h"
#include "engine/TargetNames.h"
#include "media/ByteSource.h"
#include "media/CaptureTime.h"

namespace {

// Reads the performance counter as seconds. The counter's frequency is fixed while the system
// runs, so the static lambda queries it once, on the first call, and the AnswerProbe thread shares
// that value. Only differences between two calls mean anything: every timing here is a later
// Seconds() minus an earlier one.
double Seconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// Bytes to MiB for printing. For example, 3145728 bytes gives 3.0 and 1572864 gives 1.5.
double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// A request to the Wine server that names itself in a +server trace, so that a
// trace can be cut where a part begins and ends.
void TraceMark(const std::wstring& text) { GlobalFindAtomW((L"kamdrop-bench " + text).c_str()); }

// ---- Figures over rounds ----

struct Spread {
    // The median and the extremes of one figure over the rounds. Show uses Count to drop the range
    // when there is only one value.
    double Median = 0, Low = 0, High = 0;
    size_t Count = 0;
};

// Takes the values by copy, so sorting them here leaves the caller's rounds in their order. An
// empty list gives a Spread of zeros with Count 0.
Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    spread.Count = values.size();
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // Odd counts take the middle value and even counts average the two middle ones. For example,
    // {5, 1, 3} sorts to 1, 3, 5 and the median is 3. {3, 1, 2, 4} sorts to 1, 2, 3, 4, middle is
    // 2, and the median is (2 + 3) / 2 = 2.5.
    spread.Median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    spread.Low = values.front();
    spread.High = values.back();
    return spread;
}

// "1.23 (1.10-1.40)" with the given format for each number.
std::string Show(const Spread& spread, const char* format) {
    // snprintf truncates to each 32-char buffer rather than writing past it.
    char median[32], low[32], high[32];
    std::snprintf(median, sizeof median, format, spread.Median);
    // A single value has no range worth showing. The copy-steps share, built from one value,
    // prints as just "7.5 %".
    if (spread.Count < 2) return median;
    std::snprintf(low, sizeof low, format, spread.Low);
    std::snprintf(high, sizeof high, format, spread.High);
    return std::string(median) + " (" + low + "-" + high + ")";
}

// One row of the closing table.
struct GoalRow {
    // What is measured, its median and range as text, and the goal as text. The verdict is the
    // only field computed from numbers.
    std::string What, Now, Goal;
    // "met", "not met" or empty when there is no goal for this row.
    std::string Verdict;
};

// The closing table. AddRow appends to it, and MeasureCopySteps pushes its own row when it runs,
// so in a full run that row comes before the rows wmain adds. wmain prints the table at the end.
std::vector<GoalRow> gTable;

// The goal text is only for display; the verdict compares the median with the numeric limit, and a
// median at or below the limit is "met". For example, a median of 1.25 against limit 1.3 is met,
// and 1.35 is not. A null goal leaves both Goal and Verdict empty.
void AddRow(const std::string& what, const Spread& now, const char* format, const char* goal, double limit) {
    GoalRow row{what, Show(now, format), goal ? goal : "", ""};
    if (goal) row.Verdict = now.Median <= limit ? "met" : "not met";
    gTable.push_back(row);
}

// ---- Photos ----

// N photos over about a year, a few dozen a day, in scan order unlike date order.
// With perFolder, the same photos as a card holds them: perFolder of them in each camera folder
// DCIM\100CANON, DCIM\101CANON, ..., their dates spread over all folders alike.
void MakePhotos(const TempTree& tree, const std::wstring& folder, int count, int perFolder = 0) {
    // The input folder itself; with perFolder, also its DCIM folder, which holds the camera
    // folders.
    tree.MakeDirectory(folder);
    if (perFolder > 0) tree.MakeDirectory(folder + L"\\DCIM");
    // A fixed seed, so every call makes the same names with the same dates. The card and
    // one-folder ways of MeasureWholeCard get identical photos, and every round gets the same
    // photos as the last.
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        // One linear congruential step in unsigned arithmetic, where wrap-around is defined, so
        // the sequence is the same on every machine.
        seed = seed * 1103515245u + 12345u;
        // dayOfYear is 0..359 and second is 0..85999; different bit ranges of the same seed feed
        // the two.
        int dayOfYear = static_cast<int>((seed >> 8) % 360);
        int second = static_cast<int>((seed >> 4) % 86000);
        wchar_t name[48];
        if (perFolder > 0) {
            // The camera folder for photo i is number 100 + i / perFolder. With perFolder 500,
            // photo 1234 goes into DCIM\102CANON.
            swprintf(name, 48, L"DCIM\\%03dCANON", 100 + i / perFolder);
            // Each camera folder is made once, with its first photo, before any file goes into it.
            if (i % perFolder == 0) tree.MakeDirectory(folder + L"\\" + name);
            // The photo's number is i across the whole card, not within its folder, so no two
            // photos share a name even across folders.
            swprintf(name, 48, L"DCIM\\%03dCANON\\IMG_%05d.JPG", 100 + i / perFolder, i);
        } else {
            swprintf(name, 48, L"IMG_%05d.JPG", i);
        }
        // The month is 1 + dayOfYear / 30 (1..12) and the day is 1 + dayOfYear % 28 (1..28), so
        // every date exists in every month. For example, dayOfYear 45 gives 2023-02-18, and second
        // 3725 gives 01:02:05. The dates follow the seed, not the number, so the scan order
        // differs from the date order and the sort has real work.
        tree.MakeFile(folder + L"\\" + name, 2023, 1 + dayOfYear / 30, 1 + dayOfYear % 28, second / 3600,
                      (second / 60) % 60, second % 60);
    }
}

// The last-write time as one 64-bit count of FILETIME's 100-nanosecond units. As a single number
// it can be compared, sorted and shifted by subtraction.
ULONGLONG LastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Photos of Size bytes each, their dates spread as MakePhotos spreads them.
void MakeLargePhotos(const TempTree& tree, const std::wstring& folder, int count, size_t size) {
    // MakePhotos gives the names and dates; the loop below then replaces each file's contents. It
    // uses the flat names IMG_%05d.JPG, so it matches only photos made without camera folders.
    MakePhotos(tree, folder, count);
    // One buffer of size bytes, filled once with a fixed pattern and reused for every photo.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < count; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"IMG_%05d.JPG", i);
        const std::wstring path = tree.Path(folder + L"\\" + name);
        // The date is read before the file is rewritten, because writing sets a new last-write
        // time; it is put back below.
        const ULONGLONG time = LastWrite(path);
        // The first byte carries the photo's index, so no two photos have identical contents.
        bytes[0] = static_cast<char>(i);
        // TRUNCATE_EXISTING drops whatever MakeFile wrote before the new bytes go in.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(size), &written, nullptr);
        const FILETIME keep{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        // The file's own date is restored last, after the write, so the date sort sees the dates
        // MakePhotos chose.
        SetFileTime(file, nullptr, nullptr, &keep);
        CloseHandle(file);
    }
}

// Counts only the files directly in folder. Directories, including "." and "..", are skipped, and
// a missing folder counts as 0. The outputs are counted this way to check that a run filed every
// photo.
int CountFiles(const std::wstring& folder) {
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return count;
}

// Deletes the files directly in folder and leaves its subfolders and the folder itself. A missing
// folder is a no-op.
void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    while (FindNextFileW(find, &found));
    FindClose(find);
}

// ---- The baselines: plain loops ----

struct PlainEntry {
    // A file's full path and its last-write time, filled in after the listing.
    std::wstring Path;
    ULONGLONG Time;
};

// Lists a folder and sorts it by date once, as a plain program would.
std::vector<PlainEntry> PlainSortedListing(const std::wstring& input) {
    std::vector<PlainEntry> entries;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((input + L"\\*.*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                entries.push_back({input + L"\\" + found.cFileName, 0});
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // The dates are read in a second pass, with one attribute query per file, as in the plain
    // program the comment above describes.
    for (PlainEntry& entry : entries) entry.Time = LastWrite(entry.Path);
    // stable_sort keeps the listing order among photos with the same time, so equal dates file in
    // a repeatable order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PlainEntry& a, const PlainEntry& b) { return a.Time < b.Time; });
    return entries;
}

// The baseline: list, sort by date once, MoveFileExW with the flags a move asks for.
int PlainLoop(const std::wstring& input, const std::wstring& output) {
    // Target names are plain_1.jpg, plain_2.jpg and so on in date order, so no target ever
    // collides. The result counts only the moves that succeeded, and callers compare it with the
    // number of photos.
    int moved = 0, serial = 0;
    for (const PlainEntry& entry : PlainSortedListing(input)) {
        std::wstring target = output + L"\\plain_" + std::to_wstring(++serial) + L".jpg";
        // MOVEFILE_COPY_ALLOWED lets a move to another volume become a copy followed by a delete.
        // MOVEFILE_WRITE_THROUGH makes the call return only once the move is done on the disk.
        moved += MoveFileExW(entry.Path.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
    }
    return moved;
}

// A copying move that survives a power cut, without verification: the system's
// copy, the copy flushed to the disk, and only then the photo deleted.
bool FlushedCopyingMove(const std::wstring& source, const std::wstring& target) {
    // COPY_FILE_FAIL_IF_EXISTS makes the copy fail rather than overwrite an existing target, and a
    // failed copy leaves the photo in place.
    if (!CopyFileExW(source.c_str(), target.c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) return false;
    // CopyFileExW hands back no handle, so the copy is opened again just to flush it.
    HANDLE copy = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (copy == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(copy);
    CloseHandle(copy);
    // The short-circuit deletes the photo only after the flush succeeded. A failed flush keeps
    // both files and counts as not moved.
    return flushed && DeleteFileW(source.c_str());
}

// The same sorted order as PlainLoop, with names flushed_1.jpg and onward, each file moved through
// FlushedCopyingMove.
int PlainFlushedLoop(const std::wstring& input, const std::wstring& output) {
    int moved = 0, serial = 0;
    for (const PlainEntry& entry : PlainSortedListing(input))
        moved += FlushedCopyingMove(entry.Path, output + L"\\flushed_" + std::to_wstring(++serial) + L".jpg") ? 1 : 0;
    return moved;
}

// ---- The engine in this process, as both programs drive it ----

class QuietRelease : public engine::ReleaseObserver {
public:
    // The engine's questions answered with fixed values: the output folder, the backup folder
    // (default empty) and the label "Bench". Nothing is shown or logged, so the run costs only the
    // engine's own work.
    explicit QuietRelease(std::wstring output, std::wstring backup = {})
        : FOutput(std::move(output)), FBackup(std::move(backup)) {}
    std::wstring OutputDirectory() override { return FOutput; }
    std::wstring BackupDirectory() override { return FBackup; }
    std::wstring Label() override { return L"Bench"; }
    // Counts the results that report a move, and returns true for every file.
    bool FileDone(int, const engine::FileResult& result) override {
        FMoved += result.Moved() ? 1 : 0;
        return true;
    }
    int Moved() const { return FMoved; }

private:
    std::wstring FOutput;
    std::wstring FBackup;
    int FMoved = 0;
};

// The same two engine calls the programs make: list the input's top level, then file the list
// through the observer. The count comes from the observer, not from the output folder.
int EngineLoop(const std::wstring& input, const std::wstring& output) {
    std::vector<std::wstring> files = engine::ListFiles(input);
    QuietRelease release(output);
    engine::ReleaseFiles(files, release);
    return release.Moved();
}

// The engine filing a whole card, its subfolders with it.
int EngineCardLoop(const std::wstring& input, const std::wstring& output) {
    // The listing also goes into the input's subfolders, as with the window's Subfolders option or
    // KamdropCmd's --subfolders.
    std::vector<std::wstring> files = engine::ListFiles(input, engine::ListingDepth::Subfolders);
    QuietRelease release(output);
    engine::ReleaseFiles(files, release);
    return release.Moved();
}

// The engine with a second copy of every photo in backup.
int EngineBackupLoop(const std::wstring& input, const std::wstring& output, const std::wstring& backup) {
    // Like EngineLoop, but the observer names a backup folder, so every photo also gets its second
    // copy there.
    std::vector<std::wstring> files = engine::ListFiles(input);
    QuietRelease release(output, backup);
    engine::ReleaseFiles(files, release);
    return release.Moved();
}

// ---- The window ----

BOOL CALLBACK FindListBox(HWND child, LPARAM result) {
    // Class names are compared without regard to case. EnumChildWindows walks every descendant,
    // not only direct children.
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (_wcsicmp(name, L"ListBox") != 0) return TRUE;
    *reinterpret_cast<HWND*>(result) = child;
    return FALSE;
}

// The window's results list: the one list box among the main window's descendants.
HWND FilesList(HWND mainWindow) {
    HWND found = nullptr;
    EnumChildWindows(mainWindow, FindListBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Asks the window's thread for an answer over and over from a thread of its
// own and keeps the longest wait; a window that waits for nothing answers at
// once. The question is the results list's top row, which moves only when a
// frame scrolls the list to its end: its changes count the frames.
class AnswerProbe {
public:
    // Every member, FStarted included, is initialised before this body runs, so the thread sees a
    // complete probe from its first loop.
    explicit AnswerProbe(HWND list) : FList(list) { FThread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
    ~AnswerProbe() { Stop(); }
    // Can be called more than once: the second call finds no thread and returns. The destructor
    // calls it too, so a probe never outlives its thread. After WaitForSingleObject the thread has
    // ended, so the figures below can then be read without a race.
    void Stop() {
        if (!FThread) return;
        FStop = true;
        WaitForSingleObject(FThread, INFINITE);
        CloseHandle(FThread);
        FThread = nullptr;
    }
    double LongestWait() const { return FLongest; }
    // When the longest wait began, in seconds from the probe's start.
    double LongestWaitAt() const { return FLongestAt; }
    // Frames a second between the first frame that scrolled the list and the last.
    double FramesPerSecond() const {
        // Counts intervals, not frames, between the first and last change. For example, 21 changes
        // between 1.0 s and 2.0 s give 20 frames a second. Fewer than two changes, or no time
        // between them, give 0.
        return FFrames > 1 && FLastFrame > FFirstFrame ? (FFrames - 1) / (FLastFrame - FFirstFrame) : 0;
    }
    int Frames() const { return FFrames; }

private:
    static DWORD WINAPI Run(void* param) {
        // Only FStop is shared while running; the figures are written by this thread alone and
        // read after Stop.
        auto* probe = static_cast<AnswerProbe*>(param);
        DWORD_PTR lastTop = 0;
        while (!probe->FStop) {
            const double sent = Seconds();
            DWORD_PTR top = 0;
            // A window that gives no answer within 60 s, or that is gone, makes the call fail, and
            // the probe then stops asking.
            if (!SendMessageTimeoutW(probe->FList, LB_GETTOPINDEX, 0, 0, SMTO_NORMAL, 60000, &top)) break;
            const double answered = Seconds();
            if (answered - sent > probe->FLongest) {
                probe->FLongest = answered - sent;
                // The wait's start, counted from the probe's construction, so a long wait can be
                // placed within the run.
                probe->FLongestAt = sent - probe->FStarted;
            }
            // A change of the top row since the last answer counts as one frame. The first change
            // also marks the start of the frame rate's interval.
            if (top != lastTop) {
                lastTop = top;
                if (probe->FFrames++ == 0) probe->FFirstFrame = answered;
                probe->FLastFrame = answered;
            }
            // Often enough to see any wait that matters (a wait longer than this
            // pause is seen less at most this pause), rarely enough to cost the run
            // little: each answer is a few round trips to the Wine server for the window.
            Sleep(10);
        }
        return 0;
    }

    HWND FList;
    HANDLE FThread = nullptr;
    std::atomic<bool> FStop{false};
    double FStarted = Seconds(), FLongest = 0, FLongestAt = 0, FFirstFrame = 0, FLastFrame = 0;
    int FFrames = 0;
};

// One run of the window. Started stays false when the window never appeared, and then every figure
// is zero.
struct WindowRun {
    int Moved = 0;
    double Seconds = 0, LongestWait = 0, LongestWaitAt = 0, FramesPerSecond = 0;
    SIZE_T PeakWorkingSet = 0;
    bool Started = false;
};

// Kamdrop.exe started in program, its fields filled from outside, Start clicked;
// the time runs from the click to the end of the run.
WindowRun RunWindow(const std::wstring& program, const std::wstring& input, const std::wstring& output) {
    // Its zero Moved makes the caller's Complete false when the window does not come up.
    WindowRun run;
    KamdropDriver kamdrop(HostPathToWindows(KAMDROP_EXE), program);
    if (!kamdrop.WaitForMainWindow()) {
        std::fprintf(stderr, "Kamdrop's window did not appear\n");
        return run;
    }
    run.Started = true;
    kamdrop.SetInput(input);
    kamdrop.SetOutput(output);
    kamdrop.SetLabel(L"Bench");
    // The probe starts after the fields are filled and before the click, so its waits and frames
    // cover the run itself.
    AnswerProbe probe(FilesList(kamdrop.MainWindow()));
    // The trace marks bracket the click and the run's end, so a Wine server trace can be cut to
    // the run alone.
    TraceMark(L"click");
    const double start = Seconds();
    kamdrop.ClickStartAndWait();
    run.Seconds = Seconds() - start;
    TraceMark(L"run over");
    // The probe is stopped before its figures are read; its thread writes them until then.
    probe.Stop();
    run.LongestWait = probe.LongestWait();
    run.LongestWaitAt = probe.LongestWaitAt();
    run.FramesPerSecond = probe.FramesPerSecond();
    // Files are counted in the output folder, which is the same test as for KamdropCmd.
    run.Moved = CountFiles(output);
    // Read while the process still runs; after Close there would be no process to ask.
    run.PeakWorkingSet = kamdrop.PeakWorkingSet();
    kamdrop.Close();
    return run;
}

// KamdropCmd.exe on input, as a batch file runs it: its lines go to a file.
// The time runs from the process's start to its end.
double RunConsole(const std::wstring& linesFile, const std::wstring& input, const std::wstring& output,
                  const std::wstring& options = L"") {
    // The lines file is opened with an inheritable handle, because the child only gets handles
    // that are inheritable and passed with bInheritHandles TRUE below. It shares reading, so the
    // file can be looked at during the run.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE lines = CreateFileW(linesFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Standard input is passed on unchanged; both output and error go to the lines file, as a
    // batch file's redirection would send them.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = lines;
    startup.hStdError = lines;
    const std::wstring exe = HostPathToWindows(KAMDROP_CMD_EXE);
    // The paths are quoted so that spaces survive. Options must bring their own leading space,
    // such as L" --date=photo". CreateProcessW may write into the command line, hence the writable
    // buffer from data().
    std::wstring commandLine = L"\"" + exe + L"\" \"" + input + L"\" \"" + output + L"\" Bench" + options;
    PROCESS_INFORMATION process{};
    // -1 stays as the result when the process could not be started.
    double seconds = -1;
    // The clock starts before CreateProcessW, so process creation, the run and the exit all count.
    const double start = Seconds();
    if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        seconds = Seconds() - start;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        std::fprintf(stderr, "KamdropCmd did not start\n");
    }
    CloseHandle(lines);
    return seconds;
}

// ---- One volume ----

struct OneVolume {
    // Each vector gets one value a round. The ratios compare with the plain loop; the Ms figures
    // are milliseconds a file; the Over figures are what the window and KamdropCmd add over the
    // engine alone.
    int Count = 0;
    std::vector<double> WindowRatio, ConsoleRatio, EngineRatio, Wait, Fps, WindowOverMs, ConsoleOverMs;
    std::vector<double> WindowMs, PlainMs, ConsoleMs, EngineMs;
    SIZE_T PeakWorkingSet = 0;
    // Turns false, and stays false, once any way in any round filed fewer photos than it was
    // given.
    bool Complete = true;
};

// Round by round the four ways take turns at going first.
OneVolume MeasureOneVolume(int count, int rounds) {
    // Every round makes new inputs for all four ways, because each way empties its input by moving
    // it out.
    OneVolume result;
    result.Count = count;
    TempTree tree;
    tree.MakeDirectory(L"program");
    // KamdropCmd on an empty card: what a run costs before its first file.
    tree.MakeDirectory(L"empty");
    tree.MakeDirectory(L"empty-out");
    for (int round = 0; round < rounds; ++round) {
        std::printf("  round %d of %d: making %d photos four times...\n", round + 1, rounds, count);
        std::fflush(stdout);
        // Four separate input and output folders, so no way runs on another's photos or writes
        // among its files.
        for (const wchar_t* way : {L"window", L"plain", L"console", L"engine"}) {
            MakePhotos(tree, std::wstring(way) + L"-in", count);
            tree.MakeDirectory(std::wstring(way) + L"-out");
        }
        // fixed is KamdropCmd's time on an empty card, measured in each round just before the real
        // console run.
        double window = 0, plain = 0, console = 0, engine = 0, fixed = 0;
        const std::vector<std::function<void()>> ways = {
            [&] {
                const WindowRun run = RunWindow(tree.Path(L"program"), tree.Path(L"window-in"), tree.Path(L"window-out"));
                window = run.Seconds;
                result.Complete = result.Complete && run.Moved == count;
                result.Wait.push_back(1000 * run.LongestWait);
                result.Fps.push_back(run.FramesPerSecond);
                result.PeakWorkingSet = std::max(result.PeakWorkingSet, run.PeakWorkingSet);
            },
            [&] {
                const double start = Seconds();
                const int moved = PlainLoop(tree.Path(L"plain-in"), tree.Path(L"plain-out"));
                plain = Seconds() - start;
                result.Complete = result.Complete && moved == count;
            },
            [&] {
                fixed = RunConsole(tree.Path(L"lines.txt"), tree.Path(L"empty"), tree.Path(L"empty-out"));
                console = RunConsole(tree.Path(L"lines.txt"), tree.Path(L"console-in"), tree.Path(L"console-out"));
                result.Complete = result.Complete && CountFiles(tree.Path(L"console-out")) == count;
            },
            [&] {
                const double start = Seconds();
                const int moved = EngineLoop(tree.Path(L"engine-in"), tree.Path(L"engine-out"));
                engine = Seconds() - start;
                result.Complete = result.Complete && moved == count;
            },
        };
        // The ways take turns going first. Round 0 runs window, plain, console, engine; round 1
        // runs plain, console, engine, window; and so on. Each way thus meets the machine's state
        // at every position.
        for (size_t i = 0; i < ways.size(); ++i) ways[(i + round) % ways.size()]();
        // Milliseconds a file per second of run. With 2000 photos, perFile is 0.5, so a 4 s run is
        // 2 ms a file.
        const double perFile = 1000.0 / count;
        std::printf("    window %.2f s, plain loop %.2f s, KamdropCmd %.2f s (%.2f s of it with no files), "
                    "engine %.2f s\n",
                    window, plain, console, fixed, engine);
        result.WindowRatio.push_back(window / plain);
        result.ConsoleRatio.push_back(console / plain);
        result.EngineRatio.push_back(engine / plain);
        result.WindowMs.push_back(window * perFile);
        result.PlainMs.push_back(plain * perFile);
        result.ConsoleMs.push_back(console * perFile);
        result.EngineMs.push_back(engine * perFile);
        // The window's share is the window's time minus the engine's, per file. For example, 4.4 s
        // against 4.0 s for 2000 photos is 0.2 ms a file.
        result.WindowOverMs.push_back((window - engine) * perFile);
        // KamdropCmd's share leaves out both its empty-card cost and the engine's work. For
        // example, console 3.0 s, fixed 0.2 s and engine 2.5 s for 2000 photos give 0.15 ms a
        // file.
        result.ConsoleOverMs.push_back((console - fixed - engine) * perFile);
        // The outputs are emptied for the next round. RemoveDirectoryW removes an input folder
        // only when it is empty, which it is after a full run.
        for (const wchar_t* way : {L"window", L"plain", L"console", L"engine"}) {
            EmptyFolder(tree.Path(std::wstring(way) + L"-out"));
            RemoveDirectoryW(tree.Path(std::wstring(way) + L"-in").c_str());
        }
    }
    return result;
}

// The ratios of a round come from runs of that same round, so a slow round moves both sides of
// each ratio alike.
void PrintOneVolume(const OneVolume& r) {
    std::printf("%d photos, one volume (%zu rounds; median, range in brackets)\n", r.Count, r.WindowRatio.size());
    std::printf("  ms a file: window %s, plain loop %s, KamdropCmd %s, engine alone %s\n",
                Show(SpreadOf(r.WindowMs), "%.2f").c_str(), Show(SpreadOf(r.PlainMs), "%.2f").c_str(),
                Show(SpreadOf(r.ConsoleMs), "%.2f").c_str(), Show(SpreadOf(r.EngineMs), "%.2f").c_str());
    std::printf("  Time ratio window / plain loop: %s\n", Show(SpreadOf(r.WindowRatio), "%.2f").c_str());
    std::printf("  Time ratio KamdropCmd / plain loop: %s\n", Show(SpreadOf(r.ConsoleRatio), "%.2f").c_str());
    std::printf("  Time ratio engine alone / plain loop: %s\n", Show(SpreadOf(r.EngineRatio), "%.2f").c_str());
    std::printf("  The window's own share over the engine: %s ms a file; KamdropCmd's (start and lines): %s ms a file\n",
                Show(SpreadOf(r.WindowOverMs), "%.3f").c_str(), Show(SpreadOf(r.ConsoleOverMs), "%.3f").c_str());
    std::printf("  Longest wait for the window's answer: %s ms\n", Show(SpreadOf(r.Wait), "%.0f").c_str());
    std::printf("  Frames a second during the run: %s\n", Show(SpreadOf(r.Fps), "%.1f").c_str());
    std::printf("  Peak working set of Kamdrop during the runs: %.1f MiB\n", MiB(r.PeakWorkingSet));
}

// ---- Across volumes: the card on a tmpfs, the output on disk ----

constexpr wchar_t kCardVolume[] = L"Z:\\dev\\shm\\";

// Ratios against the flushed plain loop, throughput in MiB/s for each way, and the window's time
// over the engine's.
struct AcrossVolumes {
    int Count = 0;
    size_t Size = 0;
    std::vector<double> WindowRatio, EngineRatio, PlainRatio, WindowMiBs, EngineMiBs, FlushedMiBs, PlainMiBs,
        WindowOverEngine;
    bool Complete = true;
};

AcrossVolumes MeasureAcrossVolumes(int count, size_t size, int rounds) {
    AcrossVolumes result;
    result.Count = count;
    result.Size = size;
    // The round's whole volume, for the MiB/s figures. 300 photos of 3 MiB are 900 MiB.
    const double mib = static_cast<double>(size) * count / (1024.0 * 1024.0);
    // The card tree lives on the volume named by kCardVolume, and the disk tree is in the default
    // temporary place.
    TempTree disk, card(kCardVolume);
    disk.MakeDirectory(L"program");
    for (int round = 0; round < rounds; ++round) {
        double window = 0, engine = 0, flushed = 0, plain = 0;
        // One at a time on the card: a tmpfs holds them in memory.
        auto loop = [&](int (*files)(const std::wstring&, const std::wstring&), double& seconds) {
            // seconds is captured as a pointer, so the returned closure writes to this round's
            // local after loop itself has returned.
            return [&, files, out = &seconds] {
                MakeLargePhotos(card, L"in", count, size);
                disk.MakeDirectory(L"out");
                const double start = Seconds();
                const int moved = files(card.Path(L"in"), disk.Path(L"out"));
                *out = Seconds() - start;
                result.Complete = result.Complete && moved == count;
            };
        };
        const std::vector<std::function<void()>> ways = {
            [&] {
                MakeLargePhotos(card, L"in", count, size);
                disk.MakeDirectory(L"out");
                const WindowRun run = RunWindow(disk.Path(L"program"), card.Path(L"in"), disk.Path(L"out"));
                window = run.Seconds;
                result.Complete = result.Complete && run.Moved == count;
            },
            loop(EngineLoop, engine),
            loop(PlainFlushedLoop, flushed),
            loop(PlainLoop, plain),
        };
        std::printf("  round %d of %d: %d photos of %zu KiB on the card, four times...\n", round + 1, rounds, count,
                    size / 1024);
        std::fflush(stdout);
        // Each way is followed by emptying both the card and the output, so the next way starts
        // with empty folders whatever the last one left.
        for (size_t i = 0; i < ways.size(); ++i) {
            ways[(i + round) % ways.size()]();
            EmptyFolder(card.Path(L"in"));
            EmptyFolder(disk.Path(L"out"));
        }
        std::printf("    window %.2f s, engine %.2f s, flushed plain loop %.2f s, plain loop %.2f s\n", window, engine,
                    flushed, plain);
        // The flushed loop is the baseline here, because its copies, like the engine's, are
        // flushed before each photo is deleted.
        result.WindowRatio.push_back(window / flushed);
        result.EngineRatio.push_back(engine / flushed);
        result.PlainRatio.push_back(plain / flushed);
        // Throughput of each way; 900 MiB in 6 s is 150 MiB/s.
        result.WindowMiBs.push_back(mib / window);
        result.EngineMiBs.push_back(mib / engine);
        result.FlushedMiBs.push_back(mib / flushed);
        result.PlainMiBs.push_back(mib / plain);
        result.WindowOverEngine.push_back(window / engine);
    }
    return result;
}

// The per-file share is built here from the throughputs rather than stored.
void PrintAcrossVolumes(const AcrossVolumes& r) {
    std::printf("%d photos of %zu KiB from a card on another file system (%zu rounds)\n", r.Count, r.Size / 1024,
                r.WindowRatio.size());
    std::printf("  MiB/s: window %s, engine %s, plain loop flushing each file %s, plain loop without flushing %s\n",
                Show(SpreadOf(r.WindowMiBs), "%.0f").c_str(), Show(SpreadOf(r.EngineMiBs), "%.0f").c_str(),
                Show(SpreadOf(r.FlushedMiBs), "%.0f").c_str(), Show(SpreadOf(r.PlainMiBs), "%.0f").c_str());
    std::printf("  Time ratio window / flushed plain loop: %s\n", Show(SpreadOf(r.WindowRatio), "%.2f").c_str());
    std::printf("  Time ratio engine / flushed plain loop: %s\n", Show(SpreadOf(r.EngineRatio), "%.2f").c_str());
    std::printf("  Time ratio plain loop without flushing / flushed: %s\n", Show(SpreadOf(r.PlainRatio), "%.2f").c_str());
    std::printf("  Time ratio window / engine: %s, the window's own share %s ms a file\n",
                Show(SpreadOf(r.WindowOverEngine), "%.3f").c_str(),
                Show(SpreadOf([&] {
                         std::vector<double> share;
                         for (size_t i = 0; i < r.WindowMiBs.size(); ++i)
                             share.push_back(1000.0 * static_cast<double>(r.Size) / (1024.0 * 1024.0) *
                                             (1.0 / r.WindowMiBs[i] - 1.0 / r.EngineMiBs[i]));
                         return share;
                     }()),
                     "%.2f")
                    .c_str());
}

// ---- A whole card: its photos in camera folders against the same photos in one folder ----

struct WholeCard {
    // The ratios are card time over one-folder time, one value a round for each program. The Ms
    // vectors hold the engine's own milliseconds a file.
    int Folders = 0, PerFolder = 0;
    std::vector<double> EngineRatio, ConsoleRatio, WindowRatio, EngineCardMs, EngineFolderMs;
    bool Complete = true;
};

// The same photos with the same dates, in Folders camera folders of PerFolder photos (filed with
// the subfolders) and in one folder, by the engine, by KamdropCmd and by the window (its option
// set in the Kamdrop.ini beside it), the six in turns.
WholeCard MeasureWholeCard(int folders, int perFolder, int rounds) {
    WholeCard result;
    result.Folders = folders;
    result.PerFolder = perFolder;
    // With 20 folders of 500, both layouts hold 10000 photos.
    const int count = folders * perFolder;
    TempTree tree;
    tree.MakeDirectory(L"program-card");
    tree.MakeDirectory(L"program-folder");
    // The card program's Kamdrop.ini turns Subfolders on in its Kamdrop section. The one-folder
    // program has no ini file, so the option keeps its default.
    WritePrivateProfileStringW(L"Kamdrop", L"Subfolders", L"1", tree.Path(L"program-card\\Kamdrop.ini").c_str());
    // The first three ways file the card layout and the last three file one folder; the index test
    // below relies on this order.
    const wchar_t* const allWays[] = {L"engine-card", L"console-card", L"window-card",
                                      L"engine-folder", L"console-folder", L"window-folder"};
    for (int round = 0; round < rounds; ++round) {
        std::printf("  round %d of %d: %d photos six times, in %d folders and in one...\n", round + 1, rounds, count,
                    folders);
        std::fflush(stdout);
        for (int i = 0; i < 6; ++i) {
            // Camera folders only for the first three. Both layouts get the same names and dates
            // from MakePhotos' fixed seed.
            MakePhotos(tree, std::wstring(allWays[i]) + L"-in", count, i < 3 ? perFolder : 0);
            tree.MakeDirectory(std::wstring(allWays[i]) + L"-out");
        }
        double engineCard = 0, engineFolder = 0, consoleCard = 0, consoleFolder = 0, windowCard = 0, windowFolder = 0;
        // Each factory returns a closure that fills the round's variable through a pointer, as in
        // MeasureAcrossVolumes.
        auto engineWay = [&](const wchar_t* way, int (*files)(const std::wstring&, const std::wstring&), double& seconds) {
            return [&, way, files, out = &seconds] {
                const double start = Seconds();
                const int moved = files(tree.Path(std::wstring(way) + L"-in"), tree.Path(std::wstring(way) + L"-out"));
                *out = Seconds() - start;
                result.Complete = result.Complete && moved == count;
            };
        };
        // The option text carries its leading space: L" --subfolders" for the card and an empty
        // string for one folder.
        auto consoleWay = [&](const wchar_t* way, const wchar_t* options, double& seconds) {
            return [&, way, options, out = &seconds] {
                *out = RunConsole(tree.Path(L"lines.txt"), tree.Path(std::wstring(way) + L"-in"),
                                  tree.Path(std::wstring(way) + L"-out"), options);
                result.Complete = result.Complete && CountFiles(tree.Path(std::wstring(way) + L"-out")) == count;
            };
        };
        // The program folder decides which Kamdrop.ini the window reads, so only window-card files
        // the subfolders.
        auto windowWay = [&](const wchar_t* way, const wchar_t* program, double& seconds) {
            return [&, way, program, out = &seconds] {
                const WindowRun run = RunWindow(tree.Path(program), tree.Path(std::wstring(way) + L"-in"),
                                                tree.Path(std::wstring(way) + L"-out"));
                *out = run.Seconds;
                result.Complete = result.Complete && run.Moved == count;
            };
        };
        const std::vector<std::function<void()>> ways = {
            engineWay(L"engine-card", EngineCardLoop, engineCard),
            engineWay(L"engine-folder", EngineLoop, engineFolder),
            consoleWay(L"console-card", L" --subfolders", consoleCard),
            consoleWay(L"console-folder", L"", consoleFolder),
            windowWay(L"window-card", L"program-card", windowCard),
            windowWay(L"window-folder", L"program-folder", windowFolder),
        };
        // Six ways in turn, each starting one place later every round.
        for (size_t i = 0; i < ways.size(); ++i) ways[(i + round) % ways.size()]();
        std::printf("    engine: card %.2f s, one folder %.2f s; KamdropCmd: card %.2f s, one folder %.2f s; window: "
                    "card %.2f s, one folder %.2f s\n",
                    engineCard, engineFolder, consoleCard, consoleFolder, windowCard, windowFolder);
        // Card time over one-folder time; 2.2 s against 2.0 s gives 1.1, right at the goal wmain
        // sets.
        result.EngineRatio.push_back(engineCard / engineFolder);
        result.ConsoleRatio.push_back(consoleCard / consoleFolder);
        result.WindowRatio.push_back(windowCard / windowFolder);
        result.EngineCardMs.push_back(engineCard * 1000.0 / count);
        result.EngineFolderMs.push_back(engineFolder * 1000.0 / count);
        // Outputs are emptied of their top-level files and then removed; RemoveDirectoryW removes
        // only an empty folder.
        for (const wchar_t* way : allWays) {
            EmptyFolder(tree.Path(std::wstring(way) + L"-out"));
            RemoveDirectoryW(tree.Path(std::wstring(way) + L"-out").c_str());
        }
    }
    return result;
}

void PrintWholeCard(const WholeCard& r) {
    std::printf("%d photos in %d camera folders of %d against one folder (%zu rounds)\n", r.Folders * r.PerFolder,
                r.Folders, r.PerFolder, r.EngineRatio.size());
    std::printf("  ms a file, engine: card %s, one folder %s\n", Show(SpreadOf(r.EngineCardMs), "%.3f").c_str(),
                Show(SpreadOf(r.EngineFolderMs), "%.3f").c_str());
    std::printf("  Time ratio card / one folder: engine %s, KamdropCmd %s, window %s\n",
                Show(SpreadOf(r.EngineRatio), "%.2f").c_str(), Show(SpreadOf(r.ConsoleRatio), "%.2f").c_str(),
                Show(SpreadOf(r.WindowRatio), "%.2f").c_str());
}

// ---- A backup folder: the same card with a second copy of each photo ----

struct WithBackup {
    // Seconds for each way, and each with-backup way over the round's time without a backup.
    int Count = 0;
    size_t Size = 0;
    std::vector<double> Alone, SameDisk, OtherVolume, OneAfterOther, SameDiskRatio, OtherVolumeRatio, OneAfterOtherRatio;
    bool Complete = true;
};

// The engine filing the card onto the disk in turns: without a backup, with the backup on the same
// disk as the output, and with the backup on another volume (a tmpfs, as the card), its copy
// flushed and read back at once with the output's (as the engine does), and one after the other.
WithBackup MeasureWithBackup(int count, size_t size, int rounds) {
    WithBackup result;
    result.Count = count;
    result.Size = size;
    // other is a second tree on the card's volume, so a backup on another volume never shares a
    // folder with the card.
    TempTree disk, card(kCardVolume), other(kCardVolume);
    for (int round = 0; round < rounds; ++round) {
        double alone = 0, sameDisk = 0, otherVolume = 0, oneAfterOther = 0;
        // atOnce selects whether the engine finishes the output's and the backup's copies together
        // (the default) or one after the other.
        auto way = [&](const wchar_t* backup, double& seconds, bool atOnce = true) {
            return [&, backup, atOnce, out = &seconds] {
                // A process-wide engine switch, set for this way alone and set back to true at the
                // end of the closure, so the ways after it run with the default.
                engine::FinishCopiesAtOnce = atOnce;
                MakeLargePhotos(card, L"in", count, size);
                disk.MakeDirectory(L"out");
                std::wstring folder;
                if (backup) {
                    // "disk" puts the backup beside the output; any other name puts it in the tree
                    // on the card's volume.
                    const TempTree& tree = std::wstring(backup) == L"disk" ? disk : other;
                    tree.MakeDirectory(L"backup");
                    folder = tree.Path(L"backup");
                }
                const double start = Seconds();
                const int moved = backup ? EngineBackupLoop(card.Path(L"in"), disk.Path(L"out"), folder)
                                         : EngineLoop(card.Path(L"in"), disk.Path(L"out"));
                *out = Seconds() - start;
                result.Complete = result.Complete && moved == count;
                // The way cleans up after itself: card, output and backup are emptied, so the next
                // way starts clean.
                EmptyFolder(card.Path(L"in"));
                EmptyFolder(disk.Path(L"out"));
                if (backup) EmptyFolder(folder);
                engine::FinishCopiesAtOnce = true;
            };
        };
        // Four ways: no backup, backup on the output's disk, backup on another volume with both
        // copies finished at once, and the same one after the other.
        const std::vector<std::function<void()>> ways = {way(nullptr, alone), way(L"disk", sameDisk),
                                                         way(L"other", otherVolume),
                                                         way(L"other", oneAfterOther, false)};
        std::printf("  round %d of %d: %d photos of %zu KiB, four times...\n", round + 1, rounds, count, size / 1024);
        std::fflush(stdout);
        for (size_t i = 0; i < ways.size(); ++i) ways[(i + round) % ways.size()]();
        std::printf("    no backup %.2f s, backup on the output's disk %.2f s, backup on another volume %.2f s "
                    "(%.2f s one after the other)\n",
                    alone, sameDisk, otherVolume, oneAfterOther);
        result.Alone.push_back(alone);
        result.SameDisk.push_back(sameDisk);
        result.OtherVolume.push_back(otherVolume);
        // For example, 4 s alone and 6 s with the backup on the same disk give 1.5.
        result.SameDiskRatio.push_back(sameDisk / alone);
        result.OtherVolumeRatio.push_back(otherVolume / alone);
        result.OneAfterOther.push_back(oneAfterOther);
        result.OneAfterOtherRatio.push_back(oneAfterOther / alone);
    }
    return result;
}

void PrintWithBackup(const WithBackup& r) {
    std::printf("%d photos of %zu KiB from a card to the disk, with and without a backup folder (%zu rounds)\n", r.Count,
                r.Size / 1024, r.Alone.size());
    std::printf("  seconds: no backup %s, backup on the output's disk %s, backup on another volume %s\n",
                Show(SpreadOf(r.Alone), "%.2f").c_str(), Show(SpreadOf(r.SameDisk), "%.2f").c_str(),
                Show(SpreadOf(r.OtherVolume), "%.2f").c_str());
    std::printf("  Time ratio backup on the output's disk / no backup: %s\n", Show(SpreadOf(r.SameDiskRatio), "%.2f").c_str());
    std::printf("  Time ratio backup on another volume / no backup: %s\n", Show(SpreadOf(r.OtherVolumeRatio), "%.2f").c_str());
    std::printf("  the same, the two copies flushed and read back one after the other: %s s, ratio %s\n",
                Show(SpreadOf(r.OneAfterOther), "%.2f").c_str(), Show(SpreadOf(r.OneAfterOtherRatio), "%.2f").c_str());
}


// ---- Dates from the photos' records ----

// Bytes written at Offset of a file, the rest of it a hole: a file of a real photo's size costs
// no disk, and the reader reads only what was written.
void WriteSparse(const std::wstring& path, const std::vector<std::pair<ULONGLONG, std::vector<std::uint8_t>>>& parts,
                 ULONGLONG size, const FILETIME& time) {
    // Each part is written at its own offset after a seek. Ranges never written read back as
    // zeros.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    for (const auto& [offset, bytes] : parts) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile at size gives the file its full length, even past the last part written.
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    // The time is set after every write, because a write would change the last-write time again.
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Photos as MakePhotos spreads them, each a JPEG of Size bytes whose Exif block says it was taken
// a day before its file date (as after a copy), with sub-seconds.
void MakeExifPhotos(const TempTree& tree, const std::wstring& folder, int count, ULONGLONG size) {
    // MakePhotos gives the names and file dates, and the loop below replaces each file with a JPEG
    // of the given size.
    MakePhotos(tree, folder, count);
    for (int i = 0; i < count; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"IMG_%05d.JPG", i);
        const std::wstring path = tree.Path(folder + L"\\" + name);
        // A day earlier: 864000000000 is one day in FILETIME's 100-nanosecond units.
        const ULONGLONG time = LastWrite(path) - 864000000000ull;
        const FILETIME utc{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        FILETIME local;
        SYSTEMTIME t;
        // The taken time is written as wall-clock text without a zone, so the UTC time is first
        // turned into local time.
        FileTimeToLocalFileTime(&utc, &local);
        FileTimeToSystemTime(&local, &t);
        char taken[20];
        // "YYYY:MM:DD HH:MM:SS" is 19 characters, plus the terminating zero, which fills taken[20]
        // exactly.
        std::snprintf(taken, sizeof taken, "%04u:%02u:%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                      t.wMinute, t.wSecond);
        // One little-endian TIFF block in the JPEG, with two entries: the taken text, and i % 100
        // as text for the sub-seconds.
        const std::vector<std::uint8_t> jpeg = media_test::MakeJpeg(
            {media_test::MakeTiff(media::ByteOrder::LittleEndian, {{0x9003, taken}, {0x9291, std::to_string(i % 100)}})});
        // The JPEG's bytes go at offset 0; the rest up to size stays unwritten. The file's UTC
        // date stays one day after the record's time.
        WriteSparse(path, {{0, jpeg}}, size, utc);
    }
}

// The capture-time reader over an open file, counting what it reads (the engine's own source does
// the same reads through the handle its date step opens).
class CountedFileSource final : public media::ByteSource {
public:
    // The size goes to the base ByteSource, whose BytesRead and ReadCount are read after the
    // capture-time reader is done.
    CountedFileSource(HANDLE File, std::uint64_t Size) : ByteSource(Size), FFile(File) {}

protected:
    // Seeks and reads on the handle the caller owns; the source never closes it.
    bool ReadAt(std::uint64_t Offset, std::uint8_t* Into, std::size_t Length) override {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(Offset);
        DWORD read = 0;
        // Success only when every requested byte came back; a short read at the file's end counts
        // as failure.
        return SetFilePointerEx(FFile, at, nullptr, FILE_BEGIN) &&
               ReadFile(FFile, Into, static_cast<DWORD>(Length), &read, nullptr) && read == Length;
    }

private:
    HANDLE FFile;
};

// Seconds of each round without and with --date=photo, and their ratio. For the clips: how many
// were dated, and the bytes and reads summed over all clips.
struct PhotoDates {
    int Count = 0;
    std::vector<double> Off, On, Ratio;
    int Clips = 0, ClipsDated = 0;
    double ClipBytes = 0, ClipReads = 0, ClipMiB = 0;
    bool Complete = true;
};

// KamdropCmd filing the same JPEGs by their file dates and by their records, in turns; then the
// reader on MOV clips of 100 MiB whose movie header stands after the media data.
PhotoDates MeasurePhotoDates(int count, ULONGLONG size, int rounds, int clips) {
    PhotoDates result;
    result.Count = count;
    TempTree tree;
    for (int round = 0; round < rounds; ++round) {
        double off = 0, on = 0;
        // Each way makes its photos, runs KamdropCmd, counts the output and empties both folders,
        // so the two ways meet the same files.
        auto way = [&](const wchar_t* options, double& seconds) {
            return [&, options, out = &seconds] {
                MakeExifPhotos(tree, L"in", count, size);
                tree.MakeDirectory(L"out");
                *out = RunConsole(tree.Path(L"lines.txt"), tree.Path(L"in"), tree.Path(L"out"), options);
                result.Complete = result.Complete && CountFiles(tree.Path(L"out")) == count;
                EmptyFolder(tree.Path(L"in"));
                EmptyFolder(tree.Path(L"out"));
            };
        };
        // The empty option files by the file dates; " --date=photo" files by the records.
        const std::vector<std::function<void()>> ways = {way(L"", off), way(L" --date=photo", on)};
        std::printf("  round %d of %d: %d JPEGs of %llu KiB by file dates and by their records...\n", round + 1,
                    rounds, count, size / 1024);
        std::fflush(stdout);
        for (size_t i = 0; i < ways.size(); ++i) ways[(i + round) % ways.size()]();
        std::printf("    by file dates %.2f s, by the photos' records %.2f s\n", off, on);
        result.Off.push_back(off);
        result.On.push_back(on);
        result.Ratio.push_back(on / off);
    }

    // The declared size of each clip's media data: 100 MiB, never actually written.
    constexpr ULONGLONG kClipData = 100ull << 20;
    tree.MakeDirectory(L"clips");
    result.Clips = clips;
    for (int i = 0; i < clips; ++i) {
        const std::wstring path = tree.Path(L"clips\\MVI_" + std::to_wstring(1000 + i) + L".MOV");
        // 2023-01-11 10:00 UTC and on, in seconds since 1904.
        const std::uint64_t created = 3756189600ull + 60ull * i;
        const std::vector<std::uint8_t> start = media_test::MakeFileType("qt  ");
        // An 8-byte box header. The first four bytes hold mdatSize big-endian, highest byte first,
        // and the size counts the header's own 8 bytes.
        std::vector<std::uint8_t> mdat(8);
        const ULONGLONG mdatSize = 8 + kClipData;
        for (int b = 0; b < 4; ++b) mdat[b] = static_cast<std::uint8_t>(mdatSize >> (24 - 8 * b));
        std::copy_n("mdat", 4, mdat.begin() + 4);
        // The head is the file-type box followed by the media data's header alone; the data itself
        // stays a hole.
        std::vector<std::uint8_t> head = start;
        head.insert(head.end(), mdat.begin(), mdat.end());
        const std::vector<std::uint8_t> moov =
            media_test::MakeBox("moov", media_test::MakeMovieHeader(0, created, 600, 600 * 30));
        // The movie box starts right where the media data's declared size ends, so a reader must
        // skip past 100 MiB to find it.
        const ULONGLONG moovAt = start.size() + mdatSize;
        const FILETIME time{0, 0x01D92600};
        // The clip's length ends with the movie box, leaving it last in the file.
        WriteSparse(path, {{0, head}, {moovAt, moov}}, moovAt + moov.size(), time);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER fileSize{};
        GetFileSizeEx(file, &fileSize);
        // The clip is read through the counting source, which records the bytes and reads the
        // capture-time reader spends on it.
        CountedFileSource source(file, static_cast<std::uint64_t>(fileSize.QuadPart));
        // Counts the clips the reader dated; Complete below needs every clip to have been dated.
        if (media::ReadCaptureTime(source, path)) ++result.ClipsDated;
        result.ClipBytes += static_cast<double>(source.BytesRead());
        result.ClipReads += source.ReadCount();
        // Every clip has the same size, so the last one's size serves as all of them.
        result.ClipMiB = static_cast<double>(fileSize.QuadPart) / (1024.0 * 1024.0);
        CloseHandle(file);
        // Each clip is deleted once it has been read, so only one clip exists at a time.
        DeleteFileW(path.c_str());
    }
    result.Complete = result.Complete && result.ClipsDated == clips;
    return result;
}

// std::max(1, Clips) keeps the per-clip averages from dividing by zero when no clips were made.
void PrintPhotoDates(const PhotoDates& r) {
    std::printf("%d JPEGs of 3 MiB with an Exif block, KamdropCmd by file dates and with --date=photo (%zu rounds)\n",
                r.Count, r.Ratio.size());
    std::printf("  seconds: by file dates %s, by the photos' records %s\n", Show(SpreadOf(r.Off), "%.2f").c_str(),
                Show(SpreadOf(r.On), "%.2f").c_str());
    std::printf("  Time ratio by the records / by file dates: %s\n", Show(SpreadOf(r.Ratio), "%.2f").c_str());
    std::printf("%d MOV clips of %.0f MiB with the movie header at the end: %d dated, %.0f bytes in %.1f reads a "
                "clip\n",
                r.Clips, r.ClipMiB, r.ClipsDated, r.ClipBytes / std::max(1, r.Clips),
                r.ClipReads / std::max(1, r.Clips));
}

// ---- Where a file's time goes ----

class StepClock {
public:
    // Times one step and adds it to the step's sum.
    template <typename Step>
    auto Time(const char* name, Step step) {
        // The clock runs around the step alone, not around the bookkeeping.
        const double start = Seconds();
        // if constexpr picks one branch at compile time: a step returning void is just timed, and
        // any other step's result is handed back to the caller after timing.
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            // Times add up under the step's name, so a step timed once per block, such as "read",
            // gets the total over all blocks and files.
            FSums[name] += Seconds() - start;
        } else {
            auto result = step();
            FSums[name] += Seconds() - start;
            return result;
        }
    }
    // A name never timed gives 0, not an entry in the map.
    double Sum(const char* name) const {
        auto found = FSums.find(name);
        return found == FSums.end() ? 0 : found->second;
    }
    double Total() const {
        double total = 0;
        for (const auto& step : FSums) total += step.second;
        return total;
    }

private:
    // Keyed by the name's text, so each literal of the same name, wherever it appears, adds to one
    // sum.
    std::map<std::string, double> FSums;
};

// Milliseconds a file: the step's total divided by count. For example, 0.8 s over 2000 photos
// prints 0.4000.
void PrintStep(const StepClock& clock, const char* name, const char* what, int count) {
    std::printf("    %-58s %8.4f\n", what, 1000.0 * clock.Sum(name) / count);
}

// The engine's steps one by one on N photos, and the plain loop's beside them.
void MeasureEngineSteps(int count) {
    // Two copies of the same photos, so the engine's steps and the plain loop's each get their
    // own.
    TempTree tree;
    MakePhotos(tree, L"in", count);
    MakePhotos(tree, L"plain-in", count);
    tree.MakeDirectory(L"out");
    tree.MakeDirectory(L"plain-out");
    StepClock engine;
    // The listing returns the file list, which is timed and kept for the later steps.
    std::vector<std::wstring> files = engine.Time("list", [&] { return engine::ListFiles(tree.Path(L"in")); });
    std::vector<forms::TDateTime> dates;
    // One reader for all files, and one date pushed per file, so dates[i] belongs to files[i].
    engine.Time("dates", [&] {
        engine::FileDateReader reader;
        for (const std::wstring& file : files) dates.push_back(reader.Read(file));
    });
    // Of the date, what the check for a photo another program holds costs: the open without sharing.
    engine.Time("held", [&] {
        for (const std::wstring& file : files)
            CloseHandle(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    });
    // The names step below indexes files and dates together after this sort.
    engine.Time("sort", [&] { engine::SortByFileDates(files, dates); });
    std::vector<std::wstring> targets;
    engine.Time("names", [&] {
        // One counter for the whole run; each day's text asks it for that day's next number.
        engine::DayCounter counter;
        for (size_t i = 0; i < files.size(); ++i) {
            // The day as ISO text is both the name's date part and the counter's key.
            const std::wstring day = forms::FormatDateIso(dates[i]);
            targets.push_back(engine::BuildTargetName(tree.Path(L"out"), day, L"Bench", counter.Next(day), files[i]));
        }
    });
    engine.Time("moves", [&] {
        // One mover for all files, each moved to the target built for it in the names step.
        engine::FileMover mover;
        for (size_t i = 0; i < files.size(); ++i) mover.Move(files[i], targets[i]);
    });
    // What a window's pass through its messages costs when none is waiting.
    engine.Time("messages", [&] {
        // Each call finds this thread's queue empty; count calls, one per file as a window passing
        // through its messages between files.
        MSG msg;
        for (int i = 0; i < count; ++i) PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    });

    // The plain loop's steps, timed the same way, on the second copy of the photos.
    StepClock plain;
    std::vector<PlainEntry> entries;
    plain.Time("list", [&] {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((tree.Path(L"plain-in") + L"\\*.*").c_str(), &found);
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                entries.push_back({tree.Path(L"plain-in") + L"\\" + found.cFileName, 0});
        while (FindNextFileW(find, &found));
        FindClose(find);
    });
    plain.Time("dates", [&] {
        for (PlainEntry& entry : entries) entry.Time = LastWrite(entry.Path);
    });
    plain.Time("sort", [&] {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const PlainEntry& a, const PlainEntry& b) { return a.Time < b.Time; });
    });
    // The same flags and serial names as PlainLoop.
    plain.Time("moves", [&] {
        int serial = 0;
        for (const PlainEntry& entry : entries)
            MoveFileExW(entry.Path.c_str(), (tree.Path(L"plain-out") + L"\\plain_" + std::to_wstring(++serial) + L".jpg").c_str(),
                        MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
    });

    // Engine and plain side by side, per step, in milliseconds a file.
    std::printf("  One volume, %d photos, ms a file (engine; plain loop)\n", count);
    std::printf("    %-58s %8.4f; %.4f\n", "list the card", 1000.0 * engine.Sum("list") / count,
                1000.0 * plain.Sum("list") / count);
    // The engine's date step, the plain loop's attribute query; "held" below is part of the
    // engine's figure.
    std::printf("    %-58s %8.4f; %.4f\n", "the date (engine: listing, open unshared, close; plain: attributes)",
                1000.0 * engine.Sum("dates") / count, 1000.0 * plain.Sum("dates") / count);
    PrintStep(engine, "held", "  of it the open without sharing and its close", count);
    std::printf("    %-58s %8.4f; %.4f\n", "sort", 1000.0 * engine.Sum("sort") / count,
                1000.0 * plain.Sum("sort") / count);
    PrintStep(engine, "names", "the new name", count);
    std::printf("    %-58s %8.4f; %.4f\n", "the move (MoveFileExW)", 1000.0 * engine.Sum("moves") / count,
                1000.0 * plain.Sum("moves") / count);
    PrintStep(engine, "messages", "a window's pass through its messages, none waiting", count);
}

// The verified copy's steps, made here call for call as the engine makes them,
// so that each can be timed; its total beside the engine's own shows that it
// is the same work.
struct CopySteps {
    StepClock Clock;
    int Files = 0;
};

// Returns true when the copy was read back equal and renamed into place. Each step adds its time
// to steps.Clock, and steps.Files counts the calls.
bool TimedVerifiedCopy(const std::wstring& source, const std::wstring& target, CopySteps& steps) {
    // 64 KiB per read and write; the read-back uses the same size, and it is a multiple of the
    // sector size that unbuffered reads need.
    constexpr DWORD kBlock = 1 << 16;
    StepClock& clock = steps.Clock;
    // VirtualAlloc gives a page-aligned buffer, as FILE_FLAG_NO_BUFFERING reads require.
    char* block = static_cast<char*>(VirtualAlloc(nullptr, kBlock, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // The target's folder with its trailing backslash; the temporary copy and the folder flush
    // both use it.
    const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
    // A fixed temporary name in the output folder, so the final rename stays on one volume.
    // CREATE_NEW below fails if the name already exists.
    const std::wstring temporary = folder + L"~kd-000000.part";
    HANDLE from = INVALID_HANDLE_VALUE, to = INVALID_HANDLE_VALUE;
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    // The result is discarded; only the cost of the check is timed.
    clock.Time("check", [&] { GetFileAttributesW(target.c_str()); });
    clock.Time("open", [&] {
        // DELETE access lets the photo be deleted through this same handle at the end. Sharing
        // only reading keeps other writers out while it is copied.
        from = CreateFileW(source.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        // The photo's times, attributes and size, kept so the copy can carry the same times.
        GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof(basic));
        GetFileSizeEx(from, &size);
    });
    clock.Time("create", [&] {
        to = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    });
    uint32_t checksum = 0, readBack = 0;
    // The loop reads until a read returns 0 bytes. The checksum runs over each block before it is
    // written, so it covers exactly what went to the copy.
    for (;;) {
        DWORD read = 0, wrote = 0;
        clock.Time("read", [&] { ReadFile(from, block, kBlock, &read, nullptr); });
        if (read == 0) break;
        clock.Time("checksum", [&] { checksum = engine::Crc32c(checksum, block, read); });
        clock.Time("write", [&] { WriteFile(to, block, read, &wrote, nullptr); });
    }
    clock.Time("flush", [&] {
        FILE_BASIC_INFO times = basic;
        // A zero time in FILE_BASIC_INFO leaves that time unchanged, so the copy's change time
        // stays the system's own.
        times.ChangeTime.QuadPart = 0;
        // Only hidden, system and archive are carried over from the photo's attributes.
        times.FileAttributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
        // Flushed before the times are set and the handle closed, so the data is on the disk
        // before the copy is read back.
        FlushFileBuffers(to);
        SetFileInformationByHandle(to, FileBasicInfo, &times, sizeof(times));
        CloseHandle(to);
    });
    // Time passes the step's result on, so the handle comes back while its open is timed as part
    // of "read back".
    HANDLE back = clock.Time("read back", [&] {
        // Unbuffered reads must come from the disk, not from the cache the writes just filled, so
        // the read-back checks what the disk holds.
        return CreateFileW(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    });
    for (;;) {
        DWORD read = 0;
        clock.Time("read back", [&] { ReadFile(back, block, kBlock, &read, nullptr); });
        clock.Time("checksum", [&] { readBack = engine::Crc32c(readBack, block, read); });
        // A short block is the last one. A file that is an exact multiple of 64 KiB ends with a
        // read of 0 bytes, whose checksum over no bytes changes nothing.
        if (read < kBlock) break;
    }
    clock.Time("read back", [&] { CloseHandle(back); });
    const bool renamed = clock.Time("rename", [&] {
        // Renamed only when both checksums match; with a mismatch the short-circuit skips the
        // rename and the copy stays under its temporary name.
        return readBack == checksum && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    });
    clock.Time("folder", [&] {
        // A directory can only be opened with FILE_FLAG_BACKUP_SEMANTICS. Flushing it writes the
        // rename to the disk, so the new name lasts.
        HANDLE directory = CreateFileW(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                       FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        FlushFileBuffers(directory);
        CloseHandle(directory);
    });
    clock.Time("delete", [&] {
        // The photo's times and size are read again through the still-open handle.
        FILE_BASIC_INFO now{};
        LARGE_INTEGER nowSize{};
        GetFileInformationByHandleEx(from, FileBasicInfo, &now, sizeof(now));
        GetFileSizeEx(from, &nowSize);
        FILE_DISPOSITION_INFO disposition{TRUE};
        // Marks the photo for deletion; it goes when this, the last handle, is closed.
        SetFileInformationByHandle(from, FileDispositionInfo, &disposition, sizeof(disposition));
        CloseHandle(from);
    });
    VirtualFree(block, 0, MEM_RELEASE);
    ++steps.Files;
    return renamed;
}

// Three passes over fresh photos each time: the timed copy, the engine's own moves, and the
// flushed plain loop. The totals can be compared because each pass meets the same cards.
void MeasureCopySteps(int count, size_t size) {
    TempTree disk, card(kCardVolume);
    card.MakeDirectory(L"in");
    MakeLargePhotos(card, L"in", count, size);
    disk.MakeDirectory(L"out");
    CopySteps steps;
    const double start = Seconds();
    int serial = 0;
    for (const PlainEntry& entry : PlainSortedListing(card.Path(L"in")))
        TimedVerifiedCopy(entry.Path, disk.Path(L"out") + L"\\copy_" + std::to_wstring(++serial) + L".jpg", steps);
    // The total includes the sorted listing and every step, so "all steps" is the whole pass per
    // file.
    const double total = Seconds() - start;
    EmptyFolder(card.Path(L"in"));
    EmptyFolder(disk.Path(L"out"));
    // New photos for the engine's pass, since the timed copies deleted the first ones.
    MakeLargePhotos(card, L"in", count, size);
    double engineStart = Seconds();
    EngineLoop(card.Path(L"in"), disk.Path(L"out"));
    const double engineTotal = Seconds() - engineStart;
    EmptyFolder(card.Path(L"in"));
    EmptyFolder(disk.Path(L"out"));
    MakeLargePhotos(card, L"in", count, size);
    engineStart = Seconds();
    PlainFlushedLoop(card.Path(L"in"), disk.Path(L"out"));
    const double flushedTotal = Seconds() - engineStart;
    EmptyFolder(disk.Path(L"out"));

    const StepClock& clock = steps.Clock;
    std::printf("  Across volumes, %d photos of %zu KiB, the verified copy step by step, ms a file\n", count,
                size / 1024);
    PrintStep(clock, "check", "is the new name free", count);
    PrintStep(clock, "open", "open the photo with delete access, its dates and size", count);
    PrintStep(clock, "create", "make the temporary copy", count);
    PrintStep(clock, "read", "read from the card (64 KiB blocks)", count);
    PrintStep(clock, "checksum", "CRC-32C of what was read and of what was read back", count);
    PrintStep(clock, "write", "write the copy", count);
    PrintStep(clock, "flush", "flush to the disk, its dates and attributes, close", count);
    PrintStep(clock, "read back", "read the copy back", count);
    PrintStep(clock, "rename", "rename to the new name", count);
    PrintStep(clock, "folder", "flush the output folder (the new name lasts)", count);
    PrintStep(clock, "delete", "the photo unchanged? deleted through its handle", count);
    std::printf("    %-58s %8.4f\n", "all steps", 1000.0 * total / count);
    std::printf("    %-58s %8.4f\n", "the engine's own verified moves, for comparison", 1000.0 * engineTotal / count);
    std::printf("    %-58s %8.4f\n", "the plain loop flushing each file, for comparison", 1000.0 * flushedTotal / count);
    // The verification's cost is the CRC time, which includes the first pass's checksums, plus the
    // read-back's time. For example, 0.3 s of 4 s is 7.5 %, which meets the goal of under 10 %.
    const double verification = clock.Sum("checksum") + clock.Sum("read back");
    std::printf("  Checksums and read-back: %.1f %% of the verified copy's time\n", 100.0 * verification / total);
    // A single value, so Show prints the median alone without a range.
    gTable.push_back({"Across volumes: checksums and read-back, share of the time",
                      Show(SpreadOf({100.0 * verification / total}), "%.1f %%"), "under 10 %",
                      verification / total < 0.10 ? "met" : "not met"});
}

// ---- Start-up and memory ----

// The process's shown top-level window titled title; nullptr when none.
HWND ShownWindow(DWORD processId, const wchar_t* title) {
    // A window counts only if it is visible and its title equals title exactly; titles are read up
    // to 63 characters.
    for (HWND window : TopLevelWindows(processId)) {
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        if (IsWindowVisible(window) && wcscmp(text, title) == 0) return window;
    }
    return nullptr;
}

struct StartResult {
    double Seconds = -1;
    SIZE_T PeakWorkingSet = 0;
};

// Starts a copy of exe in folder, waits for its window titled title, lets it
// settle, reads its peak memory and closes it again.
StartResult MeasureStart(const std::wstring& exe, const std::wstring& folder, const wchar_t* title) {
    StartResult result;
    // The copy keeps the program's file name: the substring from the last backslash includes that
    // backslash.
    std::wstring copy = folder + exe.substr(exe.find_last_of(L'\\'));
    // FALSE lets the copy overwrite one left in the folder.
    CopyFileW(exe.c_str(), copy.c_str(), FALSE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + copy + L"\"";
    // The clock starts before CreateProcessW, so the process's whole start-up counts.
    double start = Seconds();
    if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return result;
    HWND shown = nullptr;
    while (!(shown = ShownWindow(process.dwProcessId, title)) && Seconds() - start < 30) Sleep(1);
    if (shown) {
        result.Seconds = Seconds() - start;
        TraceMark(L"shown");
        // Half a second for the window to settle before its peak memory is read.
        Sleep(500);
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters)))
            result.PeakWorkingSet = counters.PeakWorkingSetSize;
        // Closes the window the way a user would, through its message.
        PostMessageW(shown, WM_CLOSE, 0, 0);
    }
    // A process still running after 10 s is ended by force, so the next start never meets it.
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The copy is deleted once the process is gone, since a running program's file cannot be
    // deleted.
    DeleteFileW(copy.c_str());
    return result;
}

// Per round: the start times in ms, Kamdrop's over the minimal window's, both peaks in MiB and
// their difference.
struct StartUp {
    std::vector<double> KamdropMs, MinimalMs, Ratio, KamdropMiB, MinimalMiB, MoreMiB;
    bool Complete = true;
};

StartUp MeasureStartUp(int rounds) {
    StartUp result;
    TempTree tree;
    tree.MakeDirectory(L"program");
    const std::wstring folder = tree.Path(L"program");
    for (int round = 0; round < rounds; ++round) {
        StartResult minimal, kamdrop;
        // Each goes first every other round.
        for (int turn = 0; turn < 2; ++turn) {
            // In even rounds the minimal window starts first, in odd rounds Kamdrop does.
            if ((turn + round) % 2 == 0)
                minimal = MeasureStart(HostPathToWindows(MINIMAL_WINDOW_EXE), folder, L"Minimal window");
            else
                kamdrop = MeasureStart(HostPathToWindows(KAMDROP_EXE), folder, L"Kamdrop");
        }
        // One missing window stops all further rounds, and the figures hold only the complete
        // rounds before it.
        if (minimal.Seconds < 0 || kamdrop.Seconds < 0) {
            std::fprintf(stderr, "a window did not appear\n");
            result.Complete = false;
            break;
        }
        result.KamdropMs.push_back(1000 * kamdrop.Seconds);
        result.MinimalMs.push_back(1000 * minimal.Seconds);
        result.Ratio.push_back(kamdrop.Seconds / minimal.Seconds);
        result.KamdropMiB.push_back(MiB(kamdrop.PeakWorkingSet));
        result.MinimalMiB.push_back(MiB(minimal.PeakWorkingSet));
        // The difference of the two peaks; a positive value is the extra memory Kamdrop takes.
        result.MoreMiB.push_back(MiB(kamdrop.PeakWorkingSet) - MiB(minimal.PeakWorkingSet));
    }
    return result;
}

void PrintStartUp(const StartUp& r) {
    std::printf("Start-up, process start to window shown (%zu rounds in turns)\n", r.Ratio.size());
    std::printf("  Kamdrop %s ms, minimal themed window %s ms, ratio %s\n", Show(SpreadOf(r.KamdropMs), "%.0f").c_str(),
                Show(SpreadOf(r.MinimalMs), "%.0f").c_str(), Show(SpreadOf(r.Ratio), "%.2f").c_str());
    std::printf("Peak working set after start\n");
    std::printf("  Kamdrop %s MiB, minimal themed window %s MiB, difference %s MiB\n",
                Show(SpreadOf(r.KamdropMiB), "%.1f").c_str(), Show(SpreadOf(r.MinimalMiB), "%.1f").c_str(),
                Show(SpreadOf(r.MoreMiB), "%.2f").c_str());
}

// ---- One part alone, for a trace ----

// One comparison alone: its heading, its rounds, its figures; 0 when every run filed every file.
template <typename Measure, typename Figures = std::invoke_result_t<Measure>>
int MeasureAlone(const char* heading, bool emulated, Measure measure, void (*print)(const Figures&)) {
    // Figures is the type the measure returns, and it must have a Complete field; the print
    // function must take that same type.
    std::printf("%s\n", heading);
    const Figures figures = measure();
    // The marker goes before the figures so they are never read without it.
    std::printf("\n%s", emulated ? "EMULATED: not comparable with native figures.\n" : "");
    print(figures);
    return figures.Complete ? 0 : 1;
}

// One run of one part with count photos, between trace marks. Returns 0 when every file was filed,
// 1 when some were not, and 2 for an unknown part.
int RunPart(const std::wstring& part, int count) {
    // 3 MiB, the size of the large photos in the across and dates parts.
    constexpr size_t kLarge = 3u << 20;
    // The steps parts print their own figures and check no counts, so they always return 0.
    if (part == L"steps") {
        MeasureEngineSteps(count);
        return 0;
    }
    if (part == L"copy-steps") {
        MeasureCopySteps(count, kLarge);
        return 0;
    }
    TempTree disk, card(kCardVolume);
    // rfind at position 0 only matches at the start, so this is a prefix test for "across-".
    const bool across = part.rfind(L"across-", 0) == 0;
    const TempTree& source = across ? card : disk;
    const bool dated = part.rfind(L"dates-", 0) == 0;
    // Large photos on the card for the across parts, JPEGs with records for the dates parts, and
    // small photos on the disk for the rest.
    if (across)
        MakeLargePhotos(source, L"in", count, kLarge);
    else if (dated)
        MakeExifPhotos(source, L"in", count, kLarge);
    else
        MakePhotos(source, L"in", count);
    disk.MakeDirectory(L"out");
    disk.MakeDirectory(L"program");
    const std::wstring input = source.Path(L"in"), output = disk.Path(L"out");
    int moved = 0;
    const double start = Seconds();
    TraceMark(L"begin " + part);
    // The window's part also reports its longest wait, when it began and the frame rate, for
    // matching against the trace.
    if (part == L"window" || part == L"across-window") {
        const WindowRun run = RunWindow(disk.Path(L"program"), input, output);
        moved = run.Moved;
        std::printf("longest wait for the window's answer %.0f ms (%.2f s into the run), %.1f frames a second\n",
                    1000 * run.LongestWait, run.LongestWaitAt, run.FramesPerSecond);
    } else if (part == L"console" || part == L"dates-file" || part == L"dates-photo") {
        // Only dates-photo adds --date=photo; dates-file runs the same JPEGs by their file dates.
        RunConsole(disk.Path(L"lines.txt"), input, output, part == L"dates-photo" ? L" --date=photo" : L"");
        moved = CountFiles(output);
    } else if (part == L"engine" || part == L"across-engine") {
        moved = EngineLoop(input, output);
    } else if (part == L"across-backup-disk" || part == L"across-backup-other") {
        // The backup goes beside the output for backup-disk and on the card's volume for
        // backup-other.
        const TempTree& tree = part == L"across-backup-disk" ? disk : card;
        tree.MakeDirectory(L"backup");
        moved = EngineBackupLoop(input, output, tree.Path(L"backup"));
    } else if (part == L"plain") {
        moved = PlainLoop(input, output);
    } else if (part == L"across-flushed") {
        moved = PlainFlushedLoop(input, output);
    } else if (part == L"start") {
        MeasureStart(HostPathToWindows(KAMDROP_EXE), disk.Path(L"program"), L"Kamdrop");
        // The start parts file nothing, so moved is set to count and they report success.
        moved = count;
    } else if (part == L"start-minimal") {
        MeasureStart(HostPathToWindows(MINIMAL_WINDOW_EXE), disk.Path(L"program"), L"Minimal window");
        moved = count;
    } else {
        std::fprintf(stderr, "unknown part\n");
        // The photos are made before the part name is checked, so an unknown name only fails here.
        return 2;
    }
    TraceMark(L"end " + part);
    // The time covers the whole part, from the first trace mark to the last, including a window's
    // start and close.
    std::printf("%ls: %d of %d files in %.2f s\n", part.c_str(), moved, count, Seconds() - start);
    return moved == count ? 0 : 1;
}

}  // namespace

// Returns 0 when every run filed all its photos, 1 when some did not, and 2 for bad arguments or
// an unknown part.
int wmain(int argc, wchar_t** argv) {
    std::vector<int> counts;
    int rounds = 3;
    bool emulated = false;
    // One comparison alone ("--backup-only" and the like), or empty for the whole benchmark.
    std::wstring alone;
    std::wstring only;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        // --rounds and --only take the next argument; given last, without one, they fall through
        // and are read as counts. Anything unknown is read as a count by _wtoi, so text that is
        // not a number becomes 0 and ends in the usage message.
        if (argument == L"--rounds" && i + 1 < argc)
            rounds = _wtoi(argv[++i]);
        else if (argument == L"--emulated")
            emulated = true;
        else if (argument == L"--backup-only" || argument == L"--dates-only" || argument == L"--across-only" ||
                 argument == L"--card-only")
            alone = argument;
        else if (argument == L"--only" && i + 1 < argc)
            only = argv[++i];
        else
            counts.push_back(_wtoi(argv[i]));
    }
    // Without counts, the full run uses 2000 and 10000 and a single part uses 500. A single part
    // uses only the first count.
    if (counts.empty()) counts = only.empty() ? std::vector<int>{2000, 10000} : std::vector<int>{500};
    // Zero or negative rounds or counts, including a "--rounds" value that is not a number, end
    // with usage and status 2.
    if (rounds <= 0 || std::any_of(counts.begin(), counts.end(), [](int n) { return n <= 0; })) {
        std::fprintf(stderr,
                     "usage: kamdrop_bench [--rounds R] [--emulated] [--backup-only | --dates-only | --across-only | --card-only] "
                     "[N...] | --only PART [N]\n");
        return 2;
    }
    // --only wins over the other choices; each of those, in turn, measures just its comparison and
    // skips the table.
    if (!only.empty()) return RunPart(only, counts.front());
    if (alone == L"--backup-only")
        return MeasureAlone("300 photos of 3 MiB with and without a backup folder", emulated,
                            [&] { return MeasureWithBackup(300, 3u << 20, rounds); }, PrintWithBackup);
    if (alone == L"--across-only")
        return MeasureAlone("300 photos of 3 MiB across volumes", emulated,
                            [&] { return MeasureAcrossVolumes(300, 3u << 20, rounds); }, PrintAcrossVolumes);
    if (alone == L"--card-only")
        return MeasureAlone("A whole card: 20 folders of 500 photos against one folder of 10000", emulated,
                            [&] { return MeasureWholeCard(20, 500, rounds); }, PrintWholeCard);
    if (alone == L"--dates-only")
        return MeasureAlone("Dates from the photos' records", emulated,
                            [&] { return MeasurePhotoDates(2000, 3u << 20, rounds, 50); }, PrintPhotoDates);

    // Every comparison runs before any figure is printed, so the figures stay together at the end.
    bool complete = true;
    std::vector<OneVolume> volumes;
    for (int count : counts) {
        std::printf("%d photos on one volume\n", count);
        volumes.push_back(MeasureOneVolume(count, rounds));
        complete = complete && volumes.back().Complete;
    }
    std::printf("300 photos of 3 MiB across volumes\n");
    const AcrossVolumes across = MeasureAcrossVolumes(300, 3u << 20, rounds);
    complete = complete && across.Complete;
    std::printf("300 photos of 3 MiB with and without a backup folder\n");
    const WithBackup backup = MeasureWithBackup(300, 3u << 20, rounds);
    complete = complete && backup.Complete;
    std::printf("Dates from the photos' records\n");
    const PhotoDates dates = MeasurePhotoDates(2000, 3u << 20, rounds, 50);
    complete = complete && dates.Complete;
    std::printf("A whole card: 20 folders of 500 photos against one folder of 10000\n");
    const WholeCard card = MeasureWholeCard(20, 500, rounds);
    complete = complete && card.Complete;
    std::printf("Start-up and memory\n");
    // At least five start-up rounds, and 2R + 1 when that is more: 3 rounds give 7 and 1 round
    // gives 5.
    const StartUp start = MeasureStartUp(std::max(5, 2 * rounds + 1));
    complete = complete && start.Complete;

    std::printf("\n");
    if (emulated)
        std::printf("EMULATED: this program ran under user-mode emulation (qemu); its figures are not comparable "
                    "with native ones nor with another machine's.\n\n");
    for (const OneVolume& r : volumes) PrintOneVolume(r);
    PrintAcrossVolumes(across);
    PrintWithBackup(backup);
    PrintPhotoDates(dates);
    PrintWholeCard(card);
    PrintStartUp(start);

    std::printf("\nWhere a file's time goes (each step timed on its own, this process)\n");
    // The step timings run on the first count and the copy steps on 100 photos of 3 MiB. Their row
    // joins the table before the goals below.
    MeasureEngineSteps(counts.front());
    MeasureCopySteps(100, 3u << 20);

    for (const OneVolume& r : volumes) {
        // Only 2000 and 10000 have a window goal: 1.3 for 2000 and 1.2 for 10000. Any other count
        // gets rows without a goal.
        const bool main = r.Count == 2000 || r.Count == 10000;
        const double windowGoal = r.Count == 2000 ? 1.3 : 1.2;
        AddRow(std::to_string(r.Count) + " photos, one volume, window / plain loop", SpreadOf(r.WindowRatio), "%.2f",
               main ? (r.Count == 2000 ? "1.3" : "1.2") : nullptr, windowGoal);
        // KamdropCmd has a goal of 1.1 only at 2000 photos.
        AddRow(std::to_string(r.Count) + " photos, one volume, KamdropCmd / plain loop", SpreadOf(r.ConsoleRatio),
               "%.2f", r.Count == 2000 ? "1.1" : nullptr, 1.1);
    }
    AddRow("300 photos of 3 MiB across volumes, window / flushed plain loop", SpreadOf(across.WindowRatio), "%.2f",
           "1.15", 1.15);
    AddRow("300 photos of 3 MiB across volumes, engine / flushed plain loop", SpreadOf(across.EngineRatio), "%.2f",
           "1.15", 1.15);
    AddRow("2000 JPEGs of 3 MiB, KamdropCmd --date=photo / by file dates", SpreadOf(dates.Ratio), "%.2f", "1.15",
           1.15);
    // "A few KiB" is checked as at most 16384 bytes read per clip.
    AddRow("50 MOV clips, movie header at the end: bytes read a clip",
           SpreadOf({dates.ClipBytes / std::max(1, dates.Clips)}), "%.0f", "a few KiB", 16384);
    AddRow("10000 photos, 20 camera folders / one folder, window", SpreadOf(card.WindowRatio), "%.2f", "1.1", 1.1);
    AddRow("10000 photos, 20 camera folders / one folder, KamdropCmd", SpreadOf(card.ConsoleRatio), "%.2f", "1.1",
           1.1);
    AddRow("10000 photos, 20 camera folders / one folder, engine", SpreadOf(card.EngineRatio), "%.2f", "1.1", 1.1);
    AddRow("Start-up, Kamdrop / minimal themed window", SpreadOf(start.Ratio), "%.2f", "1.3", 1.3);
    // %+.2f prints the difference with its sign, so more memory shows as "+0.80" and less as
    // "-0.20".
    AddRow("Working set after start over the minimal themed window, MiB", SpreadOf(start.MoreMiB), "%+.2f", "+1.5",
           1.5);
    // The waits and frame rates of every count and every round are pooled into one row each.
    std::vector<double> waits, fps;
    for (const OneVolume& r : volumes) {
        waits.insert(waits.end(), r.Wait.begin(), r.Wait.end());
        fps.insert(fps.end(), r.Fps.begin(), r.Fps.end());
    }
    AddRow("Longest wait for the window's answer, ms (all runs)", SpreadOf(waits), "%.0f", "50", 50);
    // The goal text reads "about 20" and the check is a median of at most 21.
    AddRow("Frames a second during a run (all runs)", SpreadOf(fps), "%.1f", "about 20", 21);

    std::printf("\nThe figures against their goals (median, range over the rounds in brackets)%s\n",
                emulated ? ", EMULATED: not comparable" : "");
    std::printf("  %-66s %-22s %-10s %s\n", "What", "Now", "Goal", "");
    // Under emulation every verdict is replaced by "(emulated)", since such figures are not
    // measured against goals.
    for (const GoalRow& row : gTable)
        std::printf("  %-66s %-22s %-10s %s\n", row.What.c_str(), row.Now.c_str(), row.Goal.c_str(),
                    emulated ? "(emulated)" : row.Verdict.c_str());
    // The table is printed either way; the status tells whether every run filed all its photos.
    return complete ? 0 : 1;
}
