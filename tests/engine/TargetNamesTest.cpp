// New names: the label's characters, the day counter and the name's pieces.

#include <gtest/gtest.h>

#include "engine/TargetNames.h"

using namespace engine;

namespace {

TEST(TargetNamesTest, LabelFilterTurnsTheFiveCharactersIntoUnderscores) {
    EXPECT_EQ(FilterLabel(L"a b*c.d?e\\f/g:h"), L"a_b_c_d_e_f/g:h");
    EXPECT_EQ(FilterLabel(L"Ωμέγα 日本 😀"), L"Ωμέγα_日本_😀");
}

TEST(TargetNamesTest, CounterRestartsWithEveryNewDay) {
    DayCounter counter;
    std::vector<int> numbers;
    for (const wchar_t* day : {L"2023-01-11", L"2023-01-11", L"2023-01-12", L"2023-01-12", L"2023-01-12", L"2023-01-11"})
        numbers.push_back(counter.Next(day));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1, 2, 3, 1}));
}

TEST(TargetNamesTest, NameIsDirectoryDateLabelCounterAndLowerCasedExtension) {
    const struct {
        const wchar_t *directory, *label;
        int counter;
        const wchar_t *source, *target;
    } cases[] = {
        {L"D:\\Photos", L"Holiday", 1, L"C:\\cam\\IMG_0001.JPG", L"D:\\Photos\\2023-01-11_Holiday_01.jpg"},
        {L"D:\\Photos\\", L"Holiday", 9, L"C:\\cam\\a.tar.GZ", L"D:\\Photos\\2023-01-11_Holiday_09.gz"},
        {L"D:\\Photos", L"Holiday", 10, L"C:\\cam.d\\noext", L"D:\\Photos\\2023-01-11_Holiday_10"},
        {L"D:\\Photos", L"Holiday", 100, L"C:\\cam\\x.ÉJPG", L"D:\\Photos\\2023-01-11_Holiday_100.Éjpg"},
        // A label that would leave the output directory or name a stream makes no name.
        {L"D:\\Photos", L"a/b", 1, L"x.jpg", L""},
        {L"D:\\Photos", L"a\\b", 1, L"x.jpg", L""},
        {L"D:\\Photos", L"a:b", 1, L"x.jpg", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTargetName(c.directory, L"2023-01-11", c.label, c.counter, c.source), c.target) << c.source;
}

// A file of a shot kept together keeps all after its shot's name: a sidecar of a sidecar's
// spelling stays the sidecar of its very file.
TEST(TargetNamesTest, ShotFileKeepsAllAfterItsShotName) {
    const struct {
        const wchar_t *source, *target;
    } cases[] = {
        {L"E:\\DCIM\\100CANON\\IMG_0007.CR2", L"D:\\P\\2023-01-11_Trip_07.cr2"},
        {L"E:\\DCIM\\100CANON\\IMG_0007.CR2.xmp", L"D:\\P\\2023-01-11_Trip_07.cr2.xmp"},
        {L"E:\\DCIM.1\\IMG_0007", L"D:\\P\\2023-01-11_Trip_07"},
        {L"E:\\DCIM\\.hidden.jpg", L"D:\\P\\2023-01-11_Trip_07.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTargetName(L"D:\\P", L"2023-01-11", L"Trip", 7, c.source, NameExtension::Shot), c.target)
            << c.source;
}

}  // namespace
