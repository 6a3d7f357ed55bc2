#include "engine/FileListing.h"

#include <windows.h>

#include "engine/CardFiles.h"
#include "engine/FileMove.h"
#include "runtime/DirectoryListing.h"
#include "runtime/SysUtils.h"

namespace engine {

static_assert(kSkippedFolderAttributes ==
              (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT));

namespace {

// Deeper than any path a folder name can make within the path limit: only a loop the system
// does not show as a link gets here.
constexpr int kDeepestFolder = 128;

void ListDirectory(const std::wstring& directory, ListingDepth depth, int level, std::vector<std::wstring>& files) {
    if (level > kDeepestFolder) throw forms::EListingError(directory, ERROR_CANT_RESOLVE_FILENAME);
    const bool subfolders = depth == ListingDepth::Subfolders;
    forms::DirectoryListing listing(directory + L"*.*");
    for (bool more = listing.Ok() && !listing.AtEnd(); more; more = listing.Next()) {
        const WIN32_FIND_DATAW& entry = listing.Entry();
        const wchar_t* name = entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Entered where it is met, as the window's directory reader enters it.
            if (subfolders && !(entry.dwFileAttributes & kSkippedFolderAttributes) && wcscmp(name, L".") != 0 &&
                wcscmp(name, L"..") != 0)
                ListDirectory(directory + name + L"\\", depth, level + 1, files);
        } else if (!IsTemporaryCopyName(name) && (!subfolders || IsCardFile(name))) {
            files.push_back(directory + name);
        }
    }
    if (!listing.Ok()) throw forms::EListingError(directory, listing.Error());
}

}  // namespace

std::vector<std::wstring> ListFiles(const std::wstring& Directory, ListingDepth Depth) {
    std::vector<std::wstring> files;
    ListDirectory(forms::IncludeTrailingPathDelimiter(Directory), Depth, 0, files);
    return files;
}

}  // namespace engine
