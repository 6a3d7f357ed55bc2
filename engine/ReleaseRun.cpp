#include "engine/ReleaseRun.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/CardFiles.h"
#include "engine/FileDates.h"
#include "engine/FileMove.h"
#include "engine/ReleaseChecks.h"
#include "engine/TargetNames.h"
#include "runtime/SysUtils.h"
#include "runtime/SystemMessage.h"

namespace engine {

bool ReleaseObserver::DateRead(int, int) { return true; }
bool ReleaseObserver::Sorted(const std::vector<std::wstring>&, const std::vector<std::wstring>&, const std::vector<int>&) {
    return true;
}
void ReleaseObserver::FileStarting(int, const std::wstring&) {}
bool ReleaseObserver::CopyAbandoned(const CopyProgress&) { return false; }
std::wstring ReleaseObserver::BackupDirectory() { return {}; }

std::wstring FailureReason(const FileResult& Result) {
    std::wstring reason;
    switch (Result.Error) {
        // Windows has texts for these that some systems lack.
        case ERROR_FILE_READ_ONLY:
            reason = L"The file is read-only (protected): it does not leave its volume.";
            break;
        case ERROR_FILE_INVALID:
            reason = L"The file changed while it was copied.";
            break;
        case kErrorNoOutputDirectory:
            reason = kInvalidOutputDirectory;
            break;
        case kErrorFreeSpaceUnknown:
            reason = Result.BackupFailed ? L"Cannot tell: the free space of the backup volume is not known."
                                         : L"Cannot tell: the free space of the output volume is not known.";
            break;
        case kErrorShotStaysTogether:
            reason = L"It stays with its shot: " + Result.ShotFailure + L" cannot move.";
            break;
        default:
            reason = forms::SystemMessage(Result.Error);
    }
    if (Result.BackupFailed) reason = L"backup: " + reason;
    if (Result.CopyKept)
        reason += L" The rest of its shot has left the card, and its copy stays with it: " + Result.Leftover;
    else if (!Result.Leftover.empty())
        reason += L" A copy could not be removed again: " + Result.Leftover;
    return reason;
}

namespace {

std::wstring Amount(uint64_t bytes, double unit) { return forms::Format(L"%.1f", static_cast<double>(bytes) / unit); }

}  // namespace

std::wstring AmountCopied(const CopyProgress& Progress) {
    // Units of 1024, as the system's own file sizes are shown.
    const bool gigabytes = Progress.Size >= (1ull << 30);
    const double unit = gigabytes ? double(1ull << 30) : double(1ull << 20);
    return std::wstring(Progress.Verifying ? L"verifying " : L"") + Amount(Progress.Done, unit) + L" of " +
           Amount(Progress.Size, unit) + (gigabytes ? L" GB" : L" MB");
}

namespace {

// The disk as the moves planned so far would leave it. File names compare
// without regard to letter case, as the file system compares them.
class PlannedDisk : public TargetDisk {
public:
    DWORD TargetRefusal(const std::wstring& Target) override {
        const std::wstring directory = Target.substr(0, Target.find_last_of(L'\\') + 1);
        // Tried once per directory: the output's and the backup's take turns.
        auto [checked, added] = FDirectoryRefusals.try_emplace(directory, ERROR_SUCCESS);
        if (added) checked->second = DirectoryRefusal(directory);
        if (checked->second) return checked->second;
        const std::wstring target = PathKey(Target);
        if (FArrived.count(target) || (!FLeft.count(target) && GetFileAttributesW(Target.c_str()) != INVALID_FILE_ATTRIBUTES))
            return ERROR_ALREADY_EXISTS;
        return ERROR_SUCCESS;
    }
    // The bytes planned for a volume so far against its free space, each file
    // taking whole clusters as the disk gives them.
    DWORD SpaceRefusal(const std::wstring& Target, uint64_t Size) override {
        const std::wstring directory = Target.substr(0, Target.find_last_of(L'\\') + 1);
        Volume& volume = VolumeOf(directory);
        if (!volume.Known) return kErrorFreeSpaceUnknown;
        const uint64_t needed = (Size + volume.Cluster - 1) / volume.Cluster * volume.Cluster;
        if (needed > volume.Free) return ERROR_DISK_FULL;
        volume.Free -= needed;
        return ERROR_SUCCESS;
    }
    void SpaceReturned(const std::wstring& Target, uint64_t Size) override {
        Volume& volume = VolumeOf(Target.substr(0, Target.find_last_of(L'\\') + 1));
        if (volume.Known) volume.Free += (Size + volume.Cluster - 1) / volume.Cluster * volume.Cluster;
    }
    // A backup planned under Target: its name is taken from then on.
    void Arrived(const std::wstring& Target) {
        const std::wstring target = PathKey(Target);
        Mark(FArrived, target, true);
        Mark(FLeft, target, false);
    }
    void Moved(const std::wstring& Source, const std::wstring& Target) {
        const std::wstring source = PathKey(Source), target = PathKey(Target);
        // A file already at its name (or renamed in letter case) leaves nothing free and takes nothing.
        if (source == target) return;
        Mark(FArrived, target, true);
        Mark(FArrived, source, false);
        Mark(FLeft, source, true);
        Mark(FLeft, target, false);
    }
    // A shot is planned as a whole: what its files' moves change until Commit
    // can be taken back by Rollback, when one of them cannot move.
    void Begin() {
        FJournal.clear();
        FSavedVolumes = FVolumes;
        FJournaling = true;
    }
    void Commit() {
        FJournal.clear();
        FJournaling = false;
    }
    void Rollback() {
        for (auto change = FJournal.rbegin(); change != FJournal.rend(); ++change) {
            if (change->WasThere)
                change->Names->insert(change->Name);
            else
                change->Names->erase(change->Name);
        }
        FVolumes = FSavedVolumes;
        Commit();
    }

private:
    void Mark(std::unordered_set<std::wstring>& names, const std::wstring& name, bool there) {
        const bool wasThere = names.count(name) != 0;
        if (wasThere == there) return;
        if (FJournaling) FJournal.push_back({&names, name, wasThere});
        if (there)
            names.insert(name);
        else
            names.erase(name);
    }

    struct Change {
        std::unordered_set<std::wstring>* Names;
        std::wstring Name;
        bool WasThere;
    };
    struct Volume {
        bool Known = false;
        uint64_t Free = 0;
        uint64_t Cluster = 1;
    };

    // Why no file can be made in directory: gone, or not to be written (no
    // access, a read-only volume), as a new file there finds; tried once with a
    // temporary file that goes at once.
    static DWORD DirectoryRefusal(const std::wstring& directory) {
        if (!forms::DirectoryExists(directory)) return ERROR_PATH_NOT_FOUND;
        VerifiedCopy probe;
        return probe.Create(directory);
    }

    Volume& VolumeOf(const std::wstring& directory) {
        wchar_t mount[MAX_PATH + 1] = {};
        if (!GetVolumePathNameW(directory.c_str(), mount, MAX_PATH + 1)) lstrcpynW(mount, directory.c_str(), MAX_PATH + 1);
        const std::wstring key = PathKey(mount);
        auto [entry, added] = FVolumes.try_emplace(key);
        if (added) {
            ULARGE_INTEGER free{};
            DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
            entry->second.Known = GetDiskFreeSpaceExW(directory.c_str(), &free, nullptr, nullptr) != 0;
            entry->second.Free = free.QuadPart;
            if (GetDiskFreeSpaceW(mount, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
                sectorsPerCluster && bytesPerSector)
                entry->second.Cluster = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
        }
        return entry->second;
    }

    std::unordered_set<std::wstring> FArrived;
    std::unordered_set<std::wstring> FLeft;
    std::unordered_map<std::wstring, Volume> FVolumes;
    std::unordered_map<std::wstring, DWORD> FDirectoryRefusals;
    bool FJournaling = false;
    std::vector<Change> FJournal;
    std::unordered_map<std::wstring, Volume> FSavedVolumes;
};

}  // namespace

namespace {

// The files of a run in the order they move, with the date each is sorted and
// named by, and where each shot (a run of files that move as one) begins.
struct MoveOrder {
    std::vector<forms::TDateTime> Dates;
    std::vector<char> FromPhoto;
    // The first file of every shot, and the count of files after the last.
    std::vector<int> ShotStarts;
};

// Each file its own shot, sorted by its date: what a run has always done.
MoveOrder FilesApart(std::vector<std::wstring>& files, std::vector<forms::TDateTime> dates,
                     const std::vector<ReleaseDate>& sources) {
    const int count = static_cast<int>(files.size());
    // Where each date came from, after the sort: the entries move with their dates, and a date
    // from a photo's record is told apart by its file.
    std::unordered_map<std::wstring, bool> fromPhoto;
    for (int i = 0; i < count; ++i)
        if (sources[i].FromPhoto) fromPhoto[files[i]] = true;
    SortByFileDates(files, dates);
    MoveOrder order;
    order.Dates = std::move(dates);
    order.FromPhoto.reserve(count);
    for (int i = 0; i <= count; ++i) order.ShotStarts.push_back(i);
    for (const std::wstring& file : files) order.FromPhoto.push_back(fromPhoto.count(file) != 0);
    return order;
}

// Files of one folder whose names are equal up to the first dot are one shot: its photo's date
// (a RAW, image or video file's rather than a sidecar's) sorts and names them all; its RAW file
// moves first, then its other photos, videos and sidecars; the shots sort as files would.
MoveOrder FilesInShots(std::vector<std::wstring>& files, const std::vector<ReleaseDate>& dates) {
    const int count = static_cast<int>(files.size());
    struct Shot {
        std::vector<int> Photos, Others;
        ReleaseDate Date;
        bool Dated = false;
        bool DatedByPhoto = false;
    };
    std::vector<Shot> shots;
    std::unordered_map<std::wstring, int> shotOf;
    for (int i = 0; i < count; ++i) {
        const std::wstring& file = files[i];
        const size_t slash = file.find_last_of(L'\\') + 1;
        const std::wstring key = PathKey(file.substr(0, slash)) + ShotName(std::wstring_view(file).substr(slash));
        auto [entry, added] = shotOf.try_emplace(key, static_cast<int>(shots.size()));
        if (added) shots.emplace_back();
        Shot& shot = shots[entry->second];
        const FileKind kind = KindOfFile(file);
        const bool photo = kind == FileKind::Photo || kind == FileKind::Raw || kind == FileKind::Video;
        (photo ? shot.Photos : shot.Others).push_back(i);
        // The earliest of its photos' dates, or of its files' when it has no photo.
        if (!shot.Dated || (photo && !shot.DatedByPhoto) ||
            (photo == shot.DatedByPhoto && dates[i].Date < shot.Date.Date)) {
            shot.Date = dates[i];
            shot.Dated = true;
            shot.DatedByPhoto = photo;
        }
    }
    // Within a shot the RAW file first, then the other photos, videos and sidecars, each kind by name.
    auto rank = [&files](int i) {
        const FileKind kind = KindOfFile(files[i]);
        return kind == FileKind::Raw ? 0 : kind == FileKind::Photo ? 1 : kind == FileKind::Video ? 2 : 3;
    };
    for (Shot& shot : shots)
        for (std::vector<int>* group : {&shot.Photos, &shot.Others})
            if (group->size() > 1)
                std::sort(group->begin(), group->end(), [&](int a, int b) {
                    const int rankA = rank(a), rankB = rank(b);
                    return rankA != rankB ? rankA < rankB : PathKey(files[a]) < PathKey(files[b]);
                });
    // Sorted as the files alone are, each shot standing for itself by its first file's name.
    std::vector<std::wstring> firsts;
    std::vector<forms::TDateTime> shotDates;
    std::unordered_map<std::wstring, int> shotByFirst;
    firsts.reserve(shots.size());
    shotDates.reserve(shots.size());
    for (size_t s = 0; s < shots.size(); ++s) {
        const Shot& shot = shots[s];
        firsts.push_back(files[shot.Photos.empty() ? shot.Others.front() : shot.Photos.front()]);
        shotDates.push_back(shot.Date.Date);
        shotByFirst.emplace(firsts.back(), static_cast<int>(s));
    }
    SortByFileDates(firsts, shotDates);
    MoveOrder order;
    std::vector<std::wstring> moving;
    moving.reserve(count);
    order.Dates.reserve(count);
    order.FromPhoto.reserve(count);
    for (const std::wstring& first : firsts) {
        const Shot& shot = shots[shotByFirst.at(first)];
        order.ShotStarts.push_back(static_cast<int>(moving.size()));
        for (const std::vector<int>* group : {&shot.Photos, &shot.Others})
            for (int i : *group) {
                moving.push_back(std::move(files[i]));
                order.Dates.push_back(shot.Date.Date);
                order.FromPhoto.push_back(shot.Date.FromPhoto);
            }
    }
    order.ShotStarts.push_back(count);
    files = std::move(moving);
    return order;
}

// A file that failed on its own (not for its shot's sake, nor for want of an output folder or
// a free-space figure) may have gone or be held since the sort.
bool FailedOnItsOwn(const FileResult& result) {
    return !result.Moved() && result.Error != kErrorNoOutputDirectory && !result.Unsure() &&
           result.Error != kErrorShotStaysTogether;
}

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

}  // namespace

void ReleaseFiles(std::vector<std::wstring>& Files, ReleaseObserver& Observer, ReleaseMode Mode, DateSource Dates,
                  ShotFiles Shots) {
    const int count = static_cast<int>(Files.size());
    // Each date is read once instead of twice per comparison; sorted on those
    // dates, the files take the very order the comparator would give them.
    std::vector<forms::TDateTime> dates;
    std::vector<ReleaseDate> sources;
    dates.reserve(count);
    {
        // Gone before the first move: its listing holds the input folder open.
        FileDateReader reader(Dates);
        for (int i = 0; i < count; ++i) {
            const ReleaseDate date = reader.ReadDate(Files[i]);
            dates.push_back(date.Date);
            // Kept by the file's place in the listing: the sort takes the dates with their files.
            sources.push_back(date);
            if (!Observer.DateRead(i + 1, count)) return;
        }
    }
    const bool together = Shots == ShotFiles::Together;
    const MoveOrder order = together ? FilesInShots(Files, sources) : FilesApart(Files, std::move(dates), sources);
    const NameExtension extension = together ? NameExtension::Shot : NameExtension::Last;
    std::vector<std::wstring> days;
    std::vector<int> numbers;
    days.reserve(count);
    numbers.reserve(count);
    DayCounter counter;
    for (size_t shot = 0; shot + 1 < order.ShotStarts.size(); ++shot) {
        const std::wstring day = forms::FormatDateIso(order.Dates[order.ShotStarts[shot]]);
        const int number = counter.Next(day);
        for (int i = order.ShotStarts[shot]; i < order.ShotStarts[shot + 1]; ++i) {
            days.push_back(day);
            numbers.push_back(number);
        }
    }
    if (!Observer.Sorted(Files, days, numbers)) return;

    PlannedDisk plan;
    FileMover mover([&Observer](const CopyProgress& progress) { return Observer.CopyAbandoned(progress); });
    // The new names of file i, as the fields read at its turn (at its shot's turn) make them.
    auto named = [&](int i, const std::wstring& output, const std::wstring& label) {
        FileResult result;
        result.Source = Files[i];
        result.Date = {order.Dates[i], order.FromPhoto[i] != 0};
        // An empty text is no folder: read as a path it would be the root of the current drive.
        if (!output.empty()) result.Target = BuildTargetName(output, days[i], label, numbers[i], Files[i], extension);
        if (!result.Target.empty()) {
            std::wstring backup = Observer.BackupDirectory();
            if (!backup.empty() && backup.back() != L'\\') backup += L'\\';
            if (backup.size() > 1) result.Backup = backup + NameOf(result.Target);
        }
        if (output.empty())
            result.Error = kErrorNoOutputDirectory;
        else if (result.Target.empty())
            result.Error = ERROR_INVALID_NAME;
        return result;
    };
    // A file that went or is held since the sort cannot move, and its date
    // cannot be read now either: that ends the run here, as it would have
    // at the sort. Asking only when the move failed spares every file a read.
    auto checkDate = [&](int i, const FileResult& result) {
        if (!FailedOnItsOwn(result)) return;
        try {
            GetFileDate(result.Source);
        } catch (...) {
            // The run ends, but a copy the move could not remove again is never left unsaid.
            if (!result.Leftover.empty()) Observer.FileDone(i, result);
            throw;
        }
    };
    for (size_t shot = 0; shot + 1 < order.ShotStarts.size(); ++shot) {
        const int first = order.ShotStarts[shot], end = order.ShotStarts[shot + 1];
        if (end - first == 1) {
            const int i = first;
            const std::wstring& source = Files[i];
            Observer.FileStarting(i, source);
            const std::wstring output = Observer.OutputDirectory();
            FileResult result = named(i, output, output.empty() ? std::wstring() : Observer.Label());
            // A plan asks the very question a move asks first, of the disk as the moves before would leave it.
            if (!result.Moved()) {
            } else if (Mode == ReleaseMode::Plan) {
                result.Error = mover.Check(source, result.Target, result.Backup, plan, result.BackupFailed);
                if (result.Moved()) {
                    plan.Moved(source, result.Target);
                    if (!result.Backup.empty()) plan.Arrived(result.Backup);
                }
            } else {
                result.Error = mover.Move(source, result.Target, result.Backup, result.BackupFailed, &result.Leftover);
            }
            checkDate(i, result);
            if (!Observer.FileDone(i, result)) return;
            continue;
        }
        // A shot of several files: all move, or none does.
        Observer.FileStarting(first, Files[first]);
        const std::wstring output = Observer.OutputDirectory();
        const std::wstring label = output.empty() ? std::wstring() : Observer.Label();
        std::vector<FileResult> results;
        for (int i = first; i < end; ++i) results.push_back(named(i, output, label));
        const int size = end - first;
        // The first file that cannot move keeps the others where they are.
        int failed = -1;
        auto failedAt = [&](int member) {
            if (failed < 0) failed = member;
        };
        for (int m = 0; m < size; ++m)
            if (!results[m].Moved()) failedAt(m);
        // Photos of the shot left the card before one could not: the shot stands whole in the
        // output, and that photo stays on the card too.
        bool split = false;
        // Taken back, a renamed file that could not get its old name back: it stays moved.
        std::vector<char> keptMoved(size, 0);
        if (failed >= 0) {
            // Without an output folder or a name, no file of the shot has one.
        } else if (Mode == ReleaseMode::Plan) {
            plan.Begin();
            for (int m = 0; m < size; ++m) {
                FileResult& result = results[m];
                if (m > 0) Observer.FileStarting(first + m, result.Source);
                result.Error = mover.Check(result.Source, result.Target, result.Backup, plan, result.BackupFailed);
                if (result.Moved()) {
                    plan.Moved(result.Source, result.Target);
                    if (!result.Backup.empty()) plan.Arrived(result.Backup);
                } else if (!result.Unsure()) {
                    failedAt(m);
                }
            }
            if (failed >= 0)
                plan.Rollback();
            else
                plan.Commit();
        } else {
            // Names no file can take, or taken, refuse the shot before anything is touched.
            for (int m = 0; m < size; ++m) {
                FileResult& result = results[m];
                result.Error = TargetNameRefusal(result.Target);
                if (!result.Error && !SamePath(result.Source, result.Target) &&
                    GetFileAttributesW(result.Target.c_str()) != INVALID_FILE_ATTRIBUTES)
                    result.Error = ERROR_ALREADY_EXISTS;
                if (result.Error) failedAt(m);
            }
            std::vector<PlacedMove> placed(size);
            if (failed < 0) {
                for (int m = 0; m < size && failed < 0; ++m) {
                    FileResult& result = results[m];
                    if (m > 0) Observer.FileStarting(first + m, result.Source);
                    result.Error = mover.Place(result.Source, result.Target, result.Backup, placed[m],
                                               result.BackupFailed, &result.Leftover);
                    if (result.Error) failedAt(m);
                }
            }
            // Every file stands under its new name: now the photos may leave the card, all of them.
            if (failed < 0) {
                int released = 0;
                for (; released < size; ++released) {
                    if (DWORD error = placed[released].Release()) {
                        results[released].Error = error;
                        failedAt(released);
                        break;
                    }
                }
                bool kept = true;
                for (int m = 0; m < released && failed >= 0; ++m) kept = placed[m].Keep() && kept;
                if (!kept) {
                    // Some photos leave the card whatever follows: the rest of the shot goes with them,
                    // and a photo that cannot leave stays on the card beside its copy.
                    for (int m = 0; m < size; ++m) {
                        FileResult& result = results[m];
                        const DWORD error = m == failed ? result.Error : placed[m].Release();
                        if (!error) continue;
                        result.Error = error;
                        result.CopyKept = true;
                        result.Leftover = result.Target;
                        if (!result.Backup.empty()) result.Leftover += L", " + result.Backup;
                    }
                    split = true;
                }
            }
            if (failed >= 0 && !split) {
                // Taken back, the last placed first: the shot stays on the card whole.
                for (int m = size - 1; m >= 0; --m) {
                    if (!placed[m].Placed()) continue;
                    std::wstring leftover;
                    const PlacedMove::Undone undone = placed[m].Undo(leftover);
                    if (undone == PlacedMove::Undone::StillMoved) keptMoved[m] = 1;
                    if (undone == PlacedMove::Undone::CopyLeft) results[m].Leftover = leftover;
                }
            }
            // Released photos leave the card as their handles close.
            for (PlacedMove& move : placed) move.Close();
        }
        if (failed >= 0 && !split) {
            // The others stay with the file that cannot move, each with its cross.
            const std::wstring failure = NameOf(results[failed].Source);
            for (int m = 0; m < size; ++m) {
                FileResult& result = results[m];
                if (m == failed || !result.Moved() || keptMoved[m]) continue;
                result.Error = kErrorShotStaysTogether;
                result.ShotFailure = failure;
            }
        }
        for (int m = 0; m < size; ++m) checkDate(first + m, results[m]);
        bool goOn = true;
        for (int m = 0; m < size; ++m) goOn = Observer.FileDone(first + m, results[m]) && goOn;
        if (!goOn) return;
    }
}

}  // namespace engine
