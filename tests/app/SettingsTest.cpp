// The main window keeps its three fields with their histories, and its place, between runs.

#include <gtest/gtest.h>

#include <cstdlib>

#include "KamdropDriver.h"
#include "KamdropTestForm.h"
#include "TempTree.h"
#include "state/SettingsPlace.h"
#include "tests/state/StateTestSupport.h"

using namespace forms;

namespace {

using Lines = std::vector<std::wstring>;

// The outer rectangle in screen coordinates, the same form in which the GUI section's NormalPos is
// compared.
RECT WindowRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

// A window placed at 40,60 with a size of 500 by 320 gives "40,60,540,380", if the window keeps
// that size.
std::wstring Text(const RECT& rect) {
    return Format(L"%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                  static_cast<int>(rect.right), static_cast<int>(rect.bottom));
}

// The screen's vertical pixels per inch, read from a screen device context that is released before
// returning.
int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    int ppi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return ppi;
}

TEST(MainWindowSettingsTest, RestartBringsBackHistoriesTextsAndPlaceBeforeTheWindowShows) {
    TempFolder folder;
    const std::wstring file = folder / L"Kamdrop.ini";
    // The form gets the path of its settings file, in a fresh temporary folder.
    auto* form = new TTestKamdropForm(Application, file);
    // Building the form writes no settings file by itself.
    EXPECT_FALSE(FileExists(file));
    form->Show();
    // The history entries end with a backslash and the text does not. History and text are stored
    // apart and each must come back unchanged.
    form->OvcHistoryComboBoxDirSource->Items().Assign(TStringList{L"E:\\DCIM\\", L"F:\\DCIM\\"});
    form->OvcHistoryComboBoxDirSource->SetText(L"E:\\DCIM");
    form->OvcHistoryComboBoxDirTarget->Items().Add(L"C:\\Photos");
    // The surrounding spaces are expected to be gone both in the saved value and in the restored
    // text.
    form->OvcHistoryComboBoxDirTarget->SetText(L" C:\\Photos ");
    // The label gets a text but no history entry, so its Items section must come out empty.
    form->OvcHistoryComboBoxLabel->SetText(L"Holiday");
    SetWindowPos(form->Handle(), nullptr, 40, 60, 500, 320, SWP_NOZORDER);
    // Taken after SetWindowPos, so the expectation is the place the system actually granted, not
    // the requested numbers.
    const RECT placed = WindowRect(form->Handle());
    // Once the form is closed and then freed, every setting below is expected in the file.
    form->Close();
    EXPECT_FALSE(form->Visible());
    forms::Free(form);

    // Each text is a key in the Kamdrop section, named after its box with ".Text" added.
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"OvcHistoryComboBoxDirSource.Text"), L"E:\\DCIM");
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"OvcHistoryComboBoxDirTarget.Text"), L"C:\\Photos");
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"OvcHistoryComboBoxLabel.Text"), L"Holiday");
    // Each history is a section of its own, Kamdrop.<box>.Items, with Count first and then Item0,
    // Item1 in list order.
    EXPECT_EQ(SectionLines(file, L"Kamdrop.OvcHistoryComboBoxDirSource.Items"),
              (Lines{L"Count=2", L"Item0=E:\\DCIM\\", L"Item1=F:\\DCIM\\"}));
    EXPECT_EQ(SectionLines(file, L"Kamdrop.OvcHistoryComboBoxDirTarget.Items"),
              (Lines{L"Count=1", L"Item0=C:\\Photos"}));
    // An empty history leaves no lines in its section.
    EXPECT_TRUE(SectionLines(file, L"Kamdrop.OvcHistoryComboBoxLabel.Items").empty());
    // The GUI lines are compared in this exact order. PixelsPerInch is compared with the screen's
    // current value, so the check holds at any display setting.
    EXPECT_EQ(SectionLines(file, L"GUI"),
              (Lines{L"Flags=0", L"ShowCmd=1", L"NormalPos=" + Text(placed),
                     L"PixelsPerInch=" + std::to_wstring(ScreenPixelsPerInch()), L"Color=-16777211"}));

    // A second form on the same file restores everything while it is being built.
    auto* again = new TTestKamdropForm(Application, file);
    // Not yet shown, so the restored place is checked before the window ever appears.
    EXPECT_FALSE(IsWindowVisible(again->Handle()));
    EXPECT_EQ(again->OvcHistoryComboBoxDirSource->Items().ToVector(), (Lines{L"E:\\DCIM\\", L"F:\\DCIM\\"}));
    EXPECT_EQ(again->OvcHistoryComboBoxDirSource->Text(), L"E:\\DCIM");
    EXPECT_EQ(again->OvcHistoryComboBoxDirTarget->Items().ToVector(), Lines{L"C:\\Photos"});
    EXPECT_EQ(again->OvcHistoryComboBoxDirTarget->Text(), L"C:\\Photos");
    EXPECT_EQ(again->OvcHistoryComboBoxLabel->Items().Count(), 0);
    EXPECT_EQ(again->OvcHistoryComboBoxLabel->Text(), L"Holiday");
    EXPECT_EQ(Text(WindowRect(again->Handle())), Text(placed));
    again->Show();
    // Show keeps the restored place rather than moving the window.
    EXPECT_EQ(Text(WindowRect(again->Handle())), Text(placed));
    forms::Free(again);
}

TEST(MainWindowSettingsTest, ProgramKeepsFieldsAndPlaceInKamdropIniBesideItself) {
    TempTree tree;
    const std::wstring program = tree.MakeDirectory(L"program");
    const std::wstring ini = program + L"\\Kamdrop.ini";
    const Lines texts{L"E:\\DCIM", L"C:\\Photos", L"Holiday"};
    RECT placed{};
    {
        // The program is started with the fresh folder, and no Kamdrop.ini exists there until it
        // closes.
        KamdropDriver kamdrop(HostPathToWindows(KAMDROP_EXE), program);
        ASSERT_TRUE(kamdrop.WaitForMainWindow());
        EXPECT_FALSE(FileExists(ini));
        kamdrop.SetInput(texts[0]);
        kamdrop.SetOutput(texts[1]);
        kamdrop.SetLabel(texts[2]);
        // Leaving a field enters its text into its history: the focus goes from the input field on.
        for (int i = 0; i < 3; ++i) kamdrop.PressTab();
        // Waits up to 10000 ms for the label's history to hold one row. That row proves the last
        // Tab left the label and entered its text.
        EXPECT_TRUE(WaitUntil([&] { return kamdrop.FieldRows(2).size() == 1; }, 10000));
        // Moves the window only: the size is kept, and SWP_NOACTIVATE leaves the focus where the
        // Tabs put it.
        SetWindowPos(kamdrop.MainWindow(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        placed = WindowRect(kamdrop.MainWindow());
        // Close must succeed before the file is read. The driver is then dropped when its scope
        // ends.
        ASSERT_TRUE(kamdrop.Close());
    }

    const wchar_t* const boxes[] = {L"OvcHistoryComboBoxDirSource", L"OvcHistoryComboBoxDirTarget",
                                    L"OvcHistoryComboBoxLabel"};
    // Each box must have saved its text and a history of exactly that one text.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RawValue(ini, L"Kamdrop", std::wstring(boxes[i]) + L".Text"), texts[i]);
        EXPECT_EQ(SectionLines(ini, L"Kamdrop." + std::wstring(boxes[i]) + L".Items"),
                  (Lines{L"Count=1", L"Item0=" + texts[i]}));
    }
    EXPECT_EQ(RawValue(ini, L"GUI", L"NormalPos"), Text(placed));

    // A second run from the same folder must show the same texts, the same one-row histories and
    // the same window place.
    KamdropDriver again(HostPathToWindows(KAMDROP_EXE), program);
    ASSERT_TRUE(again.WaitForMainWindow());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.FieldText(i), texts[i]);
        EXPECT_EQ(again.FieldRows(i), Lines{texts[i]});
    }
    EXPECT_EQ(Text(WindowRect(again.MainWindow())), Text(placed));
    EXPECT_TRUE(again.Close());
}

// The user's own settings of the program, in their application data folder, gone.
void RemoveUsersSettings(const std::wstring& folder) {
    // Both files go. A file that is not there only makes its calls fail.
    for (const wchar_t* name : {L"Kamdrop.ini", L"Kamdrop.ini.start"}) {
        const std::wstring file = folder + L"\\" + name;
        // Calling WritePrivateProfileStringW with all null arguments flushes the system's cached
        // copy of the file before it is deleted.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
        DeleteFileW(file.c_str());
    }
    // RemoveDirectoryW removes only an empty folder, so any other file in it keeps the folder.
    RemoveDirectoryW(folder.c_str());
}

// As under Program Files for a standard user: the program's folder takes no file (a read-only volume
// that ReadOnlyProgramFolder.sh mounts around this test), and an administrator left a Kamdrop.ini there.
TEST(ReadOnlyProgramFolderTest, SettingsGoToTheUsersApplicationDataStartingFromTheFileBesideTheProgram) {
    const char* mounted = std::getenv("KAMDROP_READ_ONLY_PROGRAM");
    if (!mounted || !*mounted) GTEST_SKIP() << "run by CTest's ReadOnlyProgramFolder.Settings, with its folder";
    const std::wstring program = HostPathToWindows(mounted);
    // A folder that could not be mounted lacks the program, and the test is skipped rather than
    // failed.
    if (!FileExists(program + L"\\Kamdrop.exe")) GTEST_SKIP() << "this machine could not mount the folder";
    const std::wstring besideProgram = program + L"\\Kamdrop.ini";
    const std::wstring usersFolder = state::UserApplicationDataFolder() + L"\\Kamdrop";
    const std::wstring usersFile = usersFolder + L"\\Kamdrop.ini";
    // Cleared first, so the first start can take its values only from the file beside the program.
    RemoveUsersSettings(usersFolder);

    {
        KamdropDriver kamdrop(program + L"\\Kamdrop.exe", program);
        ASSERT_TRUE(kamdrop.WaitForMainWindow());
        // This label comes from the file the administrator left beside the program.
        EXPECT_EQ(kamdrop.FieldText(2), L"Administrator");
        kamdrop.SetLabel(L"Holiday");
        // Every save succeeds: no error box holds the program open.
        EXPECT_TRUE(kamdrop.Close());
    }
    EXPECT_EQ(RawValue(usersFile, L"Kamdrop", L"OvcHistoryComboBoxLabel.Text"), L"Holiday");
    EXPECT_NE(RawValue(usersFile, L"GUI", L"NormalPos"), L"<none>");
    // The file beside the program keeps its own value, so the save went only to the user's file.
    EXPECT_EQ(RawValue(besideProgram, L"Kamdrop", L"OvcHistoryComboBoxLabel.Text"), L"Administrator");

    // The next start reads the user's file; the one beside the program was only the start.
    {
        KamdropDriver again(program + L"\\Kamdrop.exe", program);
        ASSERT_TRUE(again.WaitForMainWindow());
        EXPECT_EQ(again.FieldText(2), L"Holiday");
        EXPECT_TRUE(again.Close());
    }
    // Removed again, so the next run on this machine starts without it.
    RemoveUsersSettings(usersFolder);
}

// The backup folder (off by default) and its history are saved in Kamdrop.ini as soon as they
// change, and a restart brings them back, with the idle status bar telling where the backup goes.
TEST(MainWindowSettingsTest, BackupFolderAndItsHistoryAreKeptAndOffByDefault) {
    TempFolder folder;
    const std::wstring file = folder / L"Kamdrop.ini";
    auto* form = new TTestKamdropForm(Application, file);
    // Backup is off by default: the folder is empty and "no backup" is checked.
    EXPECT_EQ(form->BackupDirectory(), L"");
    // Six items in the Options menu while there is no history yet.
    EXPECT_EQ(form->OptionsMenuItem->Count(), 6) << "no history yet";
    EXPECT_TRUE(form->NoBackupMenuItem->Checked());
    EXPECT_FALSE(form->BackupFolderMenuItem->Checked());
    form->SetBackupDirectory(L"F:\\Backup");
    form->SetBackupDirectory(L"G:\\Second");
    // This third value differs from the first only in letter case. The history keeps two entries:
    // the old spelling is replaced by the new one and moved to the front.
    form->SetBackupDirectory(L"f:\\backup");
    // Read while the form is still open, because each change is written at once.
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"BackupDirectory"), L"f:\\backup");
    EXPECT_EQ(SectionLines(file, L"Kamdrop.BackupDirectory.Items"),
              (Lines{L"Count=2", L"Item0=f:\\backup", L"Item1=G:\\Second"}));
    forms::Free(form);

    auto* again = new TTestKamdropForm(Application, file);
    EXPECT_EQ(again->BackupDirectory(), L"f:\\backup");
    EXPECT_EQ(again->StatusBar->SimpleText(), L"Backup: f:\\backup");
    EXPECT_TRUE(again->BackupFolderMenuItem->Checked());
    EXPECT_FALSE(again->NoBackupMenuItem->Checked());
    // Below the two commands: a separator and the history, the latest first.
    ASSERT_EQ(again->OptionsMenuItem->Count(), 9);
    EXPECT_EQ(again->OptionsMenuItem->Items(7)->Caption(), L"&1 f:\\backup");
    EXPECT_EQ(again->OptionsMenuItem->Items(8)->Caption(), L"&2 G:\\Second");
    // Clicking a history entry makes that folder the backup folder.
    again->OptionsMenuItem->Items(8)->Click();
    EXPECT_EQ(again->BackupDirectory(), L"G:\\Second");
    // Turning backup off clears the saved value and the status text but keeps the history, now
    // with G:\Second first because it was chosen last.
    again->HandleNoBackupClick(again);
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"BackupDirectory"), L"");
    EXPECT_EQ(again->StatusBar->SimpleText(), L"");
    EXPECT_EQ(SectionLines(file, L"Kamdrop.BackupDirectory.Items"),
              (Lines{L"Count=2", L"Item0=G:\\Second", L"Item1=f:\\backup"}));
    forms::Free(again);
}

// The options that are on or off: unchecked and unwritten until the user turns one, then saved
// at once under their key and brought back by the next start.
TEST(MainWindowSettingsTest, OptionSwitchesAreOffByDefaultAndWrittenOnlyWhenTurned) {
    TempFolder folder;
    const std::wstring file = folder / L"Kamdrop.ini";
    auto* form = new TTestKamdropForm(Application, file);
    EXPECT_FALSE(form->PhotoDates());
    EXPECT_FALSE(form->PhotoDatesMenuItem->Checked());
    // The key is not written before the first click.
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"PhotoDates"), L"<none>");
    form->PhotoDatesMenuItem->Click();
    EXPECT_TRUE(form->PhotoDates());
    // One click checks the option and writes 1 at once.
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"PhotoDates"), L"1");
    forms::Free(form);

    auto* again = new TTestKamdropForm(Application, file);
    EXPECT_TRUE(again->PhotoDates());
    EXPECT_TRUE(again->PhotoDatesMenuItem->Checked());
    again->PhotoDatesMenuItem->Click();
    EXPECT_FALSE(again->PhotoDatesMenuItem->Checked());
    // Turning the option off writes 0 rather than removing the key.
    EXPECT_EQ(RawValue(file, L"Kamdrop", L"PhotoDates"), L"0");
    forms::Free(again);
}

// The whole card's two options follow the same rule, each under its own key: turning one writes
// that key alone.
TEST(MainWindowSettingsTest, CardOptionsAreOffByDefaultAndKeptEachUnderItsKey) {
    // Pointers to members let the same steps run for each option, its menu item and its value.
    const struct {
        forms::TMenuItem* TKamdropForm::*item;
        bool (TKamdropForm::*value)() const;
        const wchar_t *key, *otherKey;
    } cases[] = {
        {&TKamdropForm::SubfoldersMenuItem, &TKamdropForm::Subfolders, L"Subfolders", L"KeepShots"},
        {&TKamdropForm::KeepShotsMenuItem, &TKamdropForm::KeepShots, L"KeepShots", L"Subfolders"},
    };
    for (const auto& c : cases) {
        // Each case gets a folder of its own, so a key written by the previous case cannot show up
        // under otherKey.
        TempFolder folder;
        const std::wstring file = folder / L"Kamdrop.ini";
        auto* form = new TTestKamdropForm(Application, file);
        EXPECT_FALSE((form->*c.value)());
        EXPECT_FALSE((form->*c.item)->Checked());
        (form->*c.item)->Click();
        EXPECT_TRUE((form->*c.value)());
        EXPECT_EQ(RawValue(file, L"Kamdrop", c.key), L"1");
        // Turning one option leaves the other option's key unwritten.
        EXPECT_EQ(RawValue(file, L"Kamdrop", c.otherKey), L"<none>");
        forms::Free(form);
        auto* again = new TTestKamdropForm(Application, file);
        EXPECT_TRUE((again->*c.value)());
        EXPECT_TRUE((again->*c.item)->Checked());
        forms::Free(again);
    }
}

}  // namespace
