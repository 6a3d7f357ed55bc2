#pragma once
// The files a release takes from its input directory.

#include <string>
#include <vector>

namespace engine {

// Which files a listing takes.
enum class ListingDepth {
    // Every file directly in the directory (hidden and system files included),
    // nor subdirectories nor their files.
    Directory,
    // A whole card: the files of the directory and of its subdirectories at
    // any depth, but only photos, RAW files, videos and sidecars (IsCardFile);
    // hidden and system subdirectories (a volume's own folders) and links to
    // folders elsewhere (junctions, symbolic links, which could also lead back
    // into the card) are not entered.
    Subfolders
};

// The full paths of the directory's files (never this program's unfinished
// copies, IsTemporaryCopyName), in the order the system lists them, a
// subdirectory's files where the subdirectory is met: the order the window's
// directory reader reports, which decides the sort's ties. Fails with
// forms::EListingError when a directory cannot be listed to its end (gone,
// no access, a damaged or pulled card): a listing cut short would file part of
// a card and call it done.
std::vector<std::wstring> ListFiles(const std::wstring& Directory, ListingDepth Depth = ListingDepth::Directory);

// The attributes of a folder that a listing of subdirectories does not enter.
constexpr unsigned long kSkippedFolderAttributes = 0x2 | 0x4 | 0x400;  // hidden, system, reparse point

}  // namespace engine
