// hotkey_holder: another program that wants the function keys. The hotkey
// tests build it with MinGW-w64 and run it under Wine beside velmora.exe.
//
//   hotkey_holder.exe [--hold] KEY...     KEY is F1..F12
//
// Registers each key as a system-wide hotkey with no modifier and prints one
// line per key, "F2 held" or "F2 refused", to standard output. Without --hold
// it lets the keys go at once and exits with the number of refused keys. With
// --hold it keeps them until it is ended, printing "F2 pressed" for every
// hotkey message it receives.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

void say(const std::wstring& line) {
    std::string bytes(line.begin(), line.end());  // key names and words are ASCII
    bytes += "\n";
    DWORD written = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// "F2" -> VK_F2; 0 for anything else.
UINT virtualKey(const wchar_t* name) {
    if (name[0] != L'F' && name[0] != L'f') return 0;
    const int n = _wtoi(name + 1);
    return n >= 1 && n <= 12 ? static_cast<UINT>(VK_F1 + n - 1) : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool hold = false;
    std::vector<std::wstring> names;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--hold") == 0) hold = true;
        else names.push_back(argv[i]);
    }
    if (names.empty()) {
        say(L"usage: hotkey_holder.exe [--hold] KEY...");
        return 100;
    }

    int refused = 0;
    std::vector<std::wstring> idName(names.size() + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        const UINT vk = virtualKey(names[i].c_str());
        const int id = static_cast<int>(i) + 1;
        // No window: the hotkey messages go to this thread's queue.
        const bool ok = vk != 0 && RegisterHotKey(nullptr, id, 0, vk);
        idName[id] = names[i];
        say(names[i] + (ok ? L" held" : L" refused"));
        if (!ok) ++refused;
    }
    if (!hold) {
        for (size_t i = 0; i < names.size(); ++i) UnregisterHotKey(nullptr, static_cast<int>(i) + 1);
        return refused;
    }

    say(L"holding");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_HOTKEY && msg.wParam >= 1 && msg.wParam < idName.size())
            say(idName[msg.wParam] + L" pressed");
        DispatchMessageW(&msg);
    }
    return 0;
}
