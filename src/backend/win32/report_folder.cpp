// The diagnostics report's folder, the system's facts and the steady clock.
//
// A report goes to %LOCALAPPDATA%\Velmora\reports\<local time>\. Its files are
// written into a folder of the same name plus ".part" and only then is that
// folder renamed: a report cut short by a full disk or the process ending is
// never left under a name that looks complete, and a failed one is removed.
#include "backend/win32/win32_platform.h"  // windows.h first

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backend/win32/handles.h"
#include "backend/win32/utf.h"
#include "model/texts.h"

namespace velmora::win32 {

namespace {

// %LOCALAPPDATA%\Velmora\reports, or empty when the system cannot tell.
std::wstring reportsFolder() {
    const std::wstring folder = userFolder();
    return folder.empty() ? folder : folder + L"reports";
}

bool madeOrThere(const std::wstring& folder) {
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool writeWhole(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    const KernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file.get(), bytes.data() + done, want, &put, nullptr) || put != want) return false;
        done += put;
    }
    return true;
}

// The files the program named, and the ".part" folder, gone again.
void removePartial(const std::wstring& part, const std::vector<ReportFile>& files) {
    for (const ReportFile& f : files) DeleteFileW((part + L"\\" + widen(f.name)).c_str());
    RemoveDirectoryW(part.c_str());
}

// The program names the report's files itself; anything that could leave
// the folder is refused all the same.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

}  // namespace

bool Win32Platform::writeReport(const std::vector<ReportFile>& files, std::string& where) {
    const std::wstring base = reportsFolder();
    if (base.empty()) {
        where = text::ReportNoFolder;
        return false;
    }
    const std::wstring velmora = userFolder();
    if (!madeOrThere(velmora) || !madeOrThere(base)) {
        where = text::ReportCannotCreate;
        return false;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    // Two reports in one second: the second gets a number of its own.
    std::wstring name = stamp;
    for (int n = 2; GetFileAttributesW((base + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES; ++n) {
        if (n > 99) {
            where = text::ReportCannotCreate;
            return false;
        }
        name = std::wstring(stamp) + L"-" + std::to_wstring(n);
    }
    const std::wstring folder = base + L"\\" + name;
    const std::wstring part = folder + L".part";
    removePartial(part, files);  // left by a report cut short
    if (!CreateDirectoryW(part.c_str(), nullptr)) {
        where = text::ReportCannotCreate;
        return false;
    }
    for (const ReportFile& f : files) {
        if (!plainName(f.name) || !writeWhole(part + L"\\" + widen(f.name), f.bytes)) {
            removePartial(part, files);
            where = text::ReportCannotWrite;
            return false;
        }
    }
    if (!MoveFileExW(part.c_str(), folder.c_str(), 0)) {
        removePartial(part, files);
        where = text::ReportCannotWrite;
        return false;
    }
    where = narrow(folder);
    return true;
}

SystemFacts Win32Platform::systemFacts() {
    SystemFacts facts;
    facts.programVersion = programVersion_;
    // GetVersionEx lies to a program without the right manifest entries;
    // RtlGetVersion tells the truth.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (rtlGetVersion && rtlGetVersion(&version) == 0) {
        char text[48];
        std::snprintf(text, sizeof text, "%lu.%lu.%lu", version.dwMajorVersion, version.dwMinorVersion,
                      version.dwBuildNumber);
        facts.windowsVersion = text;
    }
    return facts;
}

uint64_t Win32Platform::nowMicroseconds() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency);
}

}  // namespace velmora::win32
