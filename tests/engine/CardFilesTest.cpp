// What a card's files are to a release: which are filed, which shot each belongs to, and the
// listing of a whole card.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/CardFiles.h"
#include "engine/FileListing.h"
#include "engine/ReleaseChecks.h"
#include "runtime/DirectoryListing.h"
#include "TempTree.h"

using namespace engine;

namespace {

TEST(CardFilesTest, KindsByExtensionInAnyLetterCase) {
    const struct {
        const wchar_t* name;
        FileKind kind;
    } cases[] = {
        {L"IMG_0001.JPG", FileKind::Photo},      {L"img_0001.jpeg", FileKind::Photo},
        {L"IMG_0001.HeIc", FileKind::Photo},     {L"IMG_0001.CR2", FileKind::Raw},
        {L"DSC_0001.nef", FileKind::Raw},        {L"_DSC0001.ARW", FileKind::Raw},
        {L"MVI_0001.MOV", FileKind::Video},      {L"C0001.MP4", FileKind::Video},
        {L"00000.MTS", FileKind::Video},         {L"MVI_0001.THM", FileKind::Sidecar},
        {L"IMG_0001.CR2.xmp", FileKind::Sidecar}, {L"IMG_0001.WAV", FileKind::Sidecar},
        // What a camera keeps for itself stays on the card.
        {L"CANONMSC.CTG", FileKind::Other},      {L"AUTPRINT.MRK", FileKind::Other},
        {L"INDEX.BDM", FileKind::Other},         {L"00000.CPI", FileKind::Other},
        {L"C0001M01.XML", FileKind::Other},      {L"JPG", FileKind::Other},
        {L"IMG_0001.JPG.", FileKind::Other},     {L"IMG_0001.JP", FileKind::Other},
        {L"E:\\DCIM.JPG\\README", FileKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOfFile(c.name), c.kind) << testing::PrintToString(std::wstring(c.name));
        EXPECT_EQ(IsCardFile(c.name), c.kind != FileKind::Other) << testing::PrintToString(std::wstring(c.name));
    }
}

TEST(CardFilesTest, ShotIsTheNameUpToTheFirstDotInAnyLetterCase) {
    const struct {
        const wchar_t *name, *shot, *extension;
    } cases[] = {
        {L"IMG_0001.CR2", L"IMG_0001", L".CR2"},
        {L"img_0001.jpg", L"IMG_0001", L".jpg"},
        {L"IMG_0001.CR2.xmp", L"IMG_0001", L".CR2.xmp"},
        {L"IMG_0001", L"IMG_0001", L""},
        // A name that begins with a dot is a shot of its own and keeps its last extension.
        {L".IMG_0001.JPG", L".IMG_0001.JPG", L".JPG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShotName(c.name), c.shot) << testing::PrintToString(std::wstring(c.name));
        EXPECT_EQ(ShotExtension(c.name), c.extension) << testing::PrintToString(std::wstring(c.name));
    }
}

// A card as cameras leave it: photos in two camera folders, videos under another folder, the
// camera's own files beside them, a volume's hidden and system folders, a copy an earlier run
// left unfinished. The subfolders' files come where their folder is met, as the window's
// directory reader reports them.
TEST(CardFilesTest, SubfoldersListingTakesACardsPhotosVideosAndSidecarsOnly) {
    TempTree card;
    for (const wchar_t* folder : {L"DCIM", L"DCIM\\100CANON", L"DCIM\\101CANON", L"DCIM\\CANONMSC", L"MISC",
                                  L"PRIVATE", L"PRIVATE\\M4ROOT", L"PRIVATE\\M4ROOT\\CLIP", L"Hidden", L"System"})
        card.MakeDirectory(folder);
    SetFileAttributesW(card.Path(L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(card.Path(L"System").c_str(), FILE_ATTRIBUTE_SYSTEM);
    const std::vector<std::wstring> filed{L"DCIM\\100CANON\\IMG_0001.CR2", L"DCIM\\100CANON\\IMG_0001.JPG",
                                          L"DCIM\\101CANON\\IMG_0001.JPG", L"DCIM\\101CANON\\IMG_0002.xmp",
                                          L"PRIVATE\\M4ROOT\\CLIP\\C0001.MP4", L"notes.WAV"};
    for (const std::wstring& file : filed) card.MakeFile(file, 2023, 1, 11);
    for (const wchar_t* kept : {L"DCIM\\CANONMSC\\M0100.CTG", L"MISC\\AUTPRINT.MRK",
                                L"PRIVATE\\M4ROOT\\CLIP\\C0001M01.XML", L"DCIM\\100CANON\\~kd-00c0de.part",
                                L"Hidden\\IMG_9999.JPG", L"System\\IMG_9998.JPG", L"readme.txt"})
        card.MakeFile(kept, 2023, 1, 11);

    std::vector<std::wstring> listed = ListFiles(card.Path(), ListingDepth::Subfolders);
    std::vector<std::wstring> expected;
    for (const std::wstring& file : filed) expected.push_back(card.Path(file));
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    // Without subfolders, every file directly in the folder, as always.
    EXPECT_EQ(ListFiles(card.Path(), ListingDepth::Directory),
              (std::vector<std::wstring>{card.Path(L"notes.WAV"), card.Path(L"readme.txt")}));
}

// A link to a folder (here back to the card's root) is not entered: the listing ends, and
// nothing outside the card is filed.
TEST(CardFilesTest, SubfoldersListingEntersNoLinkedFolder) {
    TempTree card;
    card.MakeDirectory(L"DCIM");
    card.MakeFile(L"DCIM\\IMG_0001.JPG", 2023, 1, 11);
    // Wine answers success and makes nothing.
    if (!CreateSymbolicLinkW(card.Path(L"DCIM\\loop").c_str(), card.Path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
        GetFileAttributesW(card.Path(L"DCIM\\loop").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no folder link can be made here";
    EXPECT_EQ(ListFiles(card.Path(), ListingDepth::Subfolders),
              std::vector<std::wstring>{card.Path(L"DCIM\\IMG_0001.JPG")});
    RemoveDirectoryW(card.Path(L"DCIM\\loop").c_str());
}

// A subfolder whose listing breaks off fails the whole listing: part of a card is never a card.
TEST(CardFilesTest, SubfolderListingThatBreaksOffFails) {
    TempTree card;
    card.MakeDirectory(L"DCIM");
    card.MakeDirectory(L"DCIM\\100CANON");
    for (int i = 0; i < 3; ++i) card.MakeFile(L"DCIM\\100CANON\\" + std::to_wstring(i) + L".jpg", 2023, 1, 11);
    static int steps;
    steps = 0;
    // A step in 100CANON's listing, after the root's and DCIM's first steps.
    forms::ListingFault = [] { return ++steps == 8 ? static_cast<DWORD>(ERROR_FILE_CORRUPT) : ERROR_SUCCESS; };
    EXPECT_THROW(ListFiles(card.Path(), ListingDepth::Subfolders), forms::EListingError);
    forms::ListingFault = nullptr;
    EXPECT_EQ(ListFiles(card.Path(), ListingDepth::Subfolders).size(), 3u);
}

// With subfolders, an output folder inside the card would be listed and filed again: refused at
// any depth and in any spelling; the card itself (the window asks) and a folder beside it pass.
TEST(CardFilesTest, OutputInsideTheInputIsRefusedWithSubfolders) {
    TempTree tree;
    tree.MakeDirectory(L"card");
    tree.MakeDirectory(L"card\\out");
    tree.MakeDirectory(L"card\\DCIM");
    tree.MakeDirectory(L"card\\DCIM\\out");
    tree.MakeDirectory(L"beside");
    const struct {
        std::wstring output;
        bool refused;
    } cases[] = {
        {tree.Path(L"card\\out"), true},
        {tree.Path(L"card\\DCIM\\out\\"), true},
        {forms::AsciiUpperCase(tree.Path(L"card\\DCIM\\out")), true},
        {tree.Path(L"card\\DCIM\\..\\out"), true},
        {tree.Path(L"card"), false},
        {tree.Path(L"beside"), false},
        {tree.Path(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputInsideInputRefusal(tree.Path(L"card"), c.output).empty(), !c.refused)
            << testing::PrintToString(c.output);
}

}  // namespace
