/*
 * Builds a scratch directory with a unique name for file fixtures and deletes it with everything
 * in it when the TempTree is destroyed. The constructor fixes the root, and Path joins relative
 * names onto it; MakeDirectory, MakeFile, Exists and Content all go through Path. The free
 * functions set a file's last-write time, its size or its whole content, and MakeFile uses
 * LocalToFileTime and SetLastWriteTime to date the files it makes. Most failures to create or open
 * a file throw std::runtime_error, but MakeDirectory ignores them and Content returns an empty
 * string.
 */
#include "TempTree.h"

#include <stdexcept>

#include "runtime/Handles.h"

TempTree::TempTree(const std::wstring& parent) {
    wchar_t temp[MAX_PATH];
    // The system's temporary path ends with a backslash, as a given parent must, because the name
    // is appended to it directly.
    GetTempPathW(MAX_PATH, temp);
    const std::wstring base = parent.empty() ? std::wstring(temp) : parent;
    // One counter serves every TempTree in the process. With the process id and the tick count it
    // keeps trees made within the same tick apart, e.g. kamdrop-1234-5000-1 and
    // kamdrop-1234-5000-2.
    static int serial = 0;
    FRoot = base + L"kamdrop-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial);
    // CreateDirectoryW also fails on a name that already exists, so no tree takes over a folder
    // still left on disk.
    if (!CreateDirectoryW(FRoot.c_str(), nullptr)) throw std::runtime_error("cannot make a temporary directory");
}

namespace {
// Deletes a folder with everything in it. Files go in the order the listing gives
// them, each by its exact name, which the file system finds at once.
void DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // The read-only flag is cleared first, because DeleteFileW refuses a read-only file.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Subfolders are emptied depth-first, so each folder is empty by the time
            // RemoveDirectoryW reaches it.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    // Errors are not checked here or in the deletes above.
    RemoveDirectoryW(folder.c_str());
}
}  // namespace

TempTree::~TempTree() { DeleteTree(FRoot); }

std::wstring TempTree::Path(const std::wstring& relative) const {
    // An empty name gives the root itself.
    return relative.empty() ? FRoot : FRoot + L"\\" + relative;
}

std::wstring TempTree::MakeDirectory(const std::wstring& relative) const {
    std::wstring path = Path(relative);
    // A failure, including a folder that already exists, is not reported, and the path is returned
    // either way.
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

FILETIME LocalToFileTime(int year, int month, int day, int hour, int minute, int second) {
    // The day of the week is left at 0, and SystemTimeToFileTime ignores it.
    SYSTEMTIME parts{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day),
                     static_cast<WORD>(hour), static_cast<WORD>(minute), static_cast<WORD>(second), 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&parts, &local);
    // LocalFileTimeToFileTime applies the offset in force today, not the offset of the given date.
    LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

void SetLastWriteTime(const std::wstring& path, const FILETIME& time) {
    // FILE_FLAG_BACKUP_SEMANTICS lets the handle open a directory as well, so folders can be dated
    // too, and only write-attribute access is asked for.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a fixture file");
    // Null creation and access times leave those two times unchanged.
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

void SetFileSize(const std::wstring& path, LONGLONG size) {
    forms::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) throw std::runtime_error("cannot open a fixture file");
    LARGE_INTEGER end;
    end.QuadPart = size;
    // The file pointer is moved to the wanted size and the end is set there, which grows the file
    // or cuts it to that length.
    if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))
        throw std::runtime_error("cannot size a fixture file");
}

void WriteWholeFile(const std::wstring& path, const void* bytes, size_t size) {
    forms::FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw std::runtime_error("cannot make a fixture file");
    DWORD written = 0;
    // A short write counts as a failure too.
    if (!WriteFile(file.Get(), bytes, static_cast<DWORD>(size), &written, nullptr) || written != size)
        throw std::runtime_error("cannot write a fixture file");
}

std::wstring TempTree::MakeFile(const std::wstring& relative, int year, int month, int day, int hour, int minute,
                                int second, DWORD attributes) const {
    std::wstring path = Path(relative);
    // CREATE_NEW fails on an existing name, so a fixture never replaces another file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make a fixture file");
    // Each wide character is cast to one byte, e.g. "in\IMG_0001.JPG" gives those 15 bytes.
    std::string content(relative.begin(), relative.end());
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    // The date is set after the write, so the write cannot leave a newer last-write time behind.
    SetLastWriteTime(path, LocalToFileTime(year, month, day, hour, minute, second));
    // FILE_ATTRIBUTE_NORMAL keeps the file as it was created. Any other value replaces the
    // attributes wholly.
    if (attributes != FILE_ATTRIBUTE_NORMAL) SetFileAttributesW(path.c_str(), attributes);
    return path;
}

bool TempTree::Exists(const std::wstring& relative) const {
    // Returns true for a directory as well as a file.
    return GetFileAttributesW(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TempTree::Content(const std::wstring& relative) const {
    HANDLE file = CreateFileW(Path(relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file, or one held open without read sharing, gives an empty string, the same as an
    // empty file.
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buffer[1 << 16];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
    CloseHandle(file);
    return content;
}
