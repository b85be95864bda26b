// Process rights from the access token, advanced colour from the display
// configuration.
#include "backend/win32/system_facts.h"

#include <vector>

#include "backend/win32/handles.h"

namespace velmora::win32 {

namespace {

// Spelled out so that the build does not depend on how recent the headers are.
constexpr DWORD QueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION (Vista)
constexpr UINT32 OnlyActivePaths = 0x2;            // QDC_ONLY_ACTIVE_PATHS
constexpr int GetSourceName = 1;                   // DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME
constexpr int GetAdvancedColourInfo = 9;           // ..._GET_ADVANCED_COLOR_INFO (Windows 10 1703)

using GetDisplayConfigBufferSizesFn = LONG(WINAPI*)(UINT32, UINT32*, UINT32*);
using QueryDisplayConfigFn = LONG(WINAPI*)(UINT32, UINT32*, DISPLAYCONFIG_PATH_INFO*, UINT32*,
                                           DISPLAYCONFIG_MODE_INFO*, DISPLAYCONFIG_TOPOLOGY_ID*);
using DisplayConfigGetDeviceInfoFn = LONG(WINAPI*)(DISPLAYCONFIG_DEVICE_INFO_HEADER*);

struct DisplayCalls {
    GetDisplayConfigBufferSizesFn bufferSizes = nullptr;
    QueryDisplayConfigFn query = nullptr;
    DisplayConfigGetDeviceInfoFn deviceInfo = nullptr;
};

template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const DisplayCalls& displayCalls() {
    static const DisplayCalls found = [] {
        DisplayCalls c;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        c.bufferSizes = lookUp<GetDisplayConfigBufferSizesFn>(user32, "GetDisplayConfigBufferSizes");
        c.query = lookUp<QueryDisplayConfigFn>(user32, "QueryDisplayConfig");
        c.deviceInfo = lookUp<DisplayConfigGetDeviceInfoFn>(user32, "DisplayConfigGetDeviceInfo");
        return c;
    }();
    return found;
}

// The layout of DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO: the header, then the
// flags (bit 0 supported, bit 1 enabled), the colour encoding and the bits per
// colour channel.
struct AdvancedColourInfo {
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    UINT32 flags;
    UINT32 encoding;
    UINT32 bitsPerChannel;
};
constexpr UINT32 AdvancedColourEnabled = 0x2;

}  // namespace

ProcessRights queryProcessRights(DWORD processId) {
    ProcessRights rights;
    HANDLE process = OpenProcess(QueryLimitedInformation, FALSE, processId);
    // Windows XP knows only the full query right.
    if (!process && GetLastError() != ERROR_ACCESS_DENIED)
        process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process) {
        rights.denied = GetLastError() == ERROR_ACCESS_DENIED;
        return rights;
    }
    const KernelHandle processHandle(process);
    HANDLE tokenRaw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &tokenRaw)) {
        rights.denied = GetLastError() == ERROR_ACCESS_DENIED;
        return rights;
    }
    const KernelHandle token(tokenRaw);
    rights.known = true;

    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(tokenRaw, TokenElevation, &elevation, sizeof elevation, &size))
        rights.elevated = elevation.TokenIsElevated != 0;

    // The mandatory label's SID ends in the level: 0x2000 medium, 0x3000 high.
    size = 0;
    GetTokenInformation(tokenRaw, TokenIntegrityLevel, nullptr, 0, &size);
    if (size >= sizeof(TOKEN_MANDATORY_LABEL) && size < 4096) {
        std::vector<unsigned char> buffer(size);
        auto* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data());
        if (GetTokenInformation(tokenRaw, TokenIntegrityLevel, label, size, &size) && label->Label.Sid &&
            IsValidSid(label->Label.Sid)) {
            const UCHAR count = *GetSidSubAuthorityCount(label->Label.Sid);
            if (count > 0) rights.integrity = *GetSidSubAuthority(label->Label.Sid, count - 1u);
        }
    }
    return rights;
}

AdvancedColour queryAdvancedColour(HWND hwnd) {
    const DisplayCalls& c = displayCalls();
    if (!hwnd || !c.bufferSizes || !c.query || !c.deviceInfo) return AdvancedColour::Unknown;
    // Once the system has said it cannot tell (no such query before Windows 10
    // 1703, none under Wine), it is not asked again.
    static bool untold = false;
    if (untold) return AdvancedColour::Unknown;

    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    HMONITOR handle = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    if (!handle || !GetMonitorInfoW(handle, &monitor)) return AdvancedColour::Unknown;

    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;
    LONG result = ERROR_INSUFFICIENT_BUFFER;
    // The configuration may change between the two calls: asked again then.
    for (int attempt = 0; attempt < 3 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        UINT32 pathCount = 0, modeCount = 0;
        if (c.bufferSizes(OnlyActivePaths, &pathCount, &modeCount) != ERROR_SUCCESS) return AdvancedColour::Unknown;
        paths.resize(pathCount);
        modes.resize(modeCount);
        result = c.query(OnlyActivePaths, &pathCount, paths.data(), &modeCount, modes.data(), nullptr);
        paths.resize(pathCount);
    }
    if (result != ERROR_SUCCESS) return AdvancedColour::Unknown;

    for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        source.header.type = static_cast<DISPLAYCONFIG_DEVICE_INFO_TYPE>(GetSourceName);
        source.header.size = sizeof source;
        source.header.adapterId = path.sourceInfo.adapterId;
        source.header.id = path.sourceInfo.id;
        if (c.deviceInfo(&source.header) != ERROR_SUCCESS) continue;
        if (lstrcmpiW(source.viewGdiDeviceName, monitor.szDevice) != 0) continue;

        AdvancedColourInfo info{};
        info.header.type = static_cast<DISPLAYCONFIG_DEVICE_INFO_TYPE>(GetAdvancedColourInfo);
        info.header.size = sizeof info;
        info.header.adapterId = path.targetInfo.adapterId;
        info.header.id = path.targetInfo.id;
        const LONG answer = c.deviceInfo(&info.header);
        if (answer == ERROR_NOT_SUPPORTED || answer == ERROR_INVALID_PARAMETER) {
            untold = true;
            return AdvancedColour::Unknown;
        }
        if (answer != ERROR_SUCCESS) return AdvancedColour::Unknown;
        return (info.flags & AdvancedColourEnabled) != 0 ? AdvancedColour::On : AdvancedColour::Off;
    }
    return AdvancedColour::Unknown;
}

}  // namespace velmora::win32
