#include "engine/CardFiles.h"

#include <array>

namespace engine {

namespace {

struct KindList {
    FileKind Kind;
    std::wstring_view Extensions;
};

// One list, read by the listing and shown in README. Sidecars: an editing program's XMP metadata
// (also as IMG_0001.CR2.xmp), a video's thumbnail (.THM), a voice note (.WAV), an action
// camera's low-resolution copy of a video (.LRV).
constexpr std::array<KindList, 4> kKinds{{
    {FileKind::Photo, L"JPG JPEG JPE HEIC HEIF HIF TIF TIFF PNG MPO"},
    {FileKind::Raw,
     L"3FR ARI ARW CR2 CR3 CRW DCR DNG ERF FFF GPR IIQ K25 KDC MEF MOS MRW NEF NRW ORF PEF RAF RAW RW2 RWL SR2 SRF SRW X3F"},
    {FileKind::Video, L"MOV MP4 M4V AVI MTS M2TS M2T MPG MPEG 3GP MXF INSV"},
    {FileKind::Sidecar, L"XMP THM WAV LRV"},
}};

wchar_t UpperAscii(wchar_t character) {
    return character >= L'a' && character <= L'z' ? static_cast<wchar_t>(character - L'a' + L'A') : character;
}

// Whether Word (any letter case) is one of the blank-separated upper-case words of List.
bool Listed(std::wstring_view List, std::wstring_view Word) {
    if (Word.empty()) return false;
    size_t start = 0;
    while (start < List.size()) {
        size_t end = List.find(L' ', start);
        if (end == std::wstring_view::npos) end = List.size();
        if (end - start == Word.size()) {
            bool same = true;
            for (size_t i = 0; i < Word.size() && same; ++i) same = UpperAscii(Word[i]) == List[start + i];
            if (same) return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

FileKind KindOfFile(std::wstring_view FileName) {
    const size_t slash = FileName.find_last_of(L"\\/:");
    if (slash != std::wstring_view::npos) FileName.remove_prefix(slash + 1);
    const size_t dot = FileName.find_last_of(L'.');
    if (dot == std::wstring_view::npos) return FileKind::Other;
    const std::wstring_view extension = FileName.substr(dot + 1);
    for (const KindList& kind : kKinds)
        if (Listed(kind.Extensions, extension)) return kind.Kind;
    return FileKind::Other;
}

bool IsCardFile(std::wstring_view FileName) { return KindOfFile(FileName) != FileKind::Other; }

std::wstring_view CardFileExtensions(FileKind Kind) {
    for (const KindList& kind : kKinds)
        if (kind.Kind == Kind) return kind.Extensions;
    return {};
}

std::wstring ShotName(std::wstring_view FileName) {
    const size_t dot = FileName.find(L'.');
    std::wstring name(dot == 0 || dot == std::wstring_view::npos ? FileName : FileName.substr(0, dot));
    for (wchar_t& character : name) character = UpperAscii(character);
    return name;
}

std::wstring_view ShotExtension(std::wstring_view FileName) {
    const size_t dot = FileName.find(L'.');
    if (dot == std::wstring_view::npos) return {};
    if (dot == 0) return FileName.substr(FileName.find_last_of(L'.'));
    return FileName.substr(dot);
}

}  // namespace engine
