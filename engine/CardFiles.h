#pragma once
// What a camera card holds: the files a release takes from it (photos, RAW
// files, videos and their sidecars) and the files a camera keeps for itself,
// and which files belong to one shot.

#include <string>
#include <string_view>

namespace engine {

// What a file is to a release, by its extension.
enum class FileKind {
    Photo,    // an image a camera writes: JPEG, HEIF, TIFF, PNG
    Raw,      // a sensor's raw data
    Video,
    Sidecar,  // a file that belongs to another: metadata, thumbnail, voice note
    Other     // the camera's own files: catalogues, print orders, databases
};

FileKind KindOfFile(std::wstring_view FileName);

// Whether a file is filed from a card whose subfolders are included: a photo,
// RAW file, video or sidecar (not Other).
bool IsCardFile(std::wstring_view FileName);

// The extensions of each kind, in upper case and separated by blanks, as README lists them.
std::wstring_view CardFileExtensions(FileKind Kind);

// The name of the shot a file belongs to: its name up to the first dot, in upper
// case ("IMG_0001.CR2.xmp" is of shot "IMG_0001"). A name that begins with a dot
// is a shot of its own: the whole name, in upper case.
std::wstring ShotName(std::wstring_view FileName);

// The part of a file name a shot's file keeps: from the first dot on
// ("IMG_0001.CR2.xmp" keeps ".CR2.xmp"), empty without a dot; a name that begins
// with a dot keeps its last extension, as a file outside a shot does.
std::wstring_view ShotExtension(std::wstring_view FileName);

}  // namespace engine
