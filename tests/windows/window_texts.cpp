// Prints what the visible windows on the desktop show, for the installer test, which must tell
// the wizard's pages and message boxes apart: one line per window and per control, in UTF-8,
//   TOP-LEVEL TITLE <tab> CLASS <tab> STATE <tab> TEXT
// STATE is "checked" for a ticked check box, "disabled" for a greyed control, else "-".
//   qj-window-texts.exe
#include <windows.h>

#include <string>

namespace {

std::wstring TextOf(HWND window) {
    // Another process's controls answer WM_GETTEXT; GetWindowTextW reads only our own.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return L"";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    return text;
}

std::wstring StateOf(HWND window, const std::wstring& className) {
    if (!IsWindowEnabled(window)) return L"disabled";
    if (className == L"Button") {
        const LONG_PTR kind = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
        const bool checkBox = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
        if (checkBox && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED) return L"checked";
    }
    return L"-";
}

void Print(const std::wstring& line) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size,
                        nullptr, nullptr);
    bytes += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

void PrintWindow(const std::wstring& title, HWND window) {
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    Print(title + L"\t" + className + L"\t" + StateOf(window, className) + L"\t" + TextOf(window));
}

BOOL CALLBACK PrintControl(HWND control, LPARAM title) {
    if (IsWindowVisible(control)) PrintWindow(*reinterpret_cast<std::wstring*>(title), control);
    return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    std::wstring title = TextOf(window);
    PrintWindow(title, window);
    EnumChildWindows(window, PrintControl, reinterpret_cast<LPARAM>(&title));
    return TRUE;
}

}  // namespace

int wmain() {
    return EnumWindows(PrintTopLevel, 0) ? 0 : 1;
}
