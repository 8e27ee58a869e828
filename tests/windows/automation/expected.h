#pragma once
// What the converter window must look like at 96 DPI, written down independently of the
// program's own definition table, in the order the controls are created.
// A second copy of the layout on purpose: an oracle copied from the program would share its faults.

#include <windows.h>

#include <array>
#include <string_view>

namespace automation {

enum class Kind { Label, Edit, Button, CheckBox, ProgressBar };

struct ExpectedControl {
    std::string_view name;
    Kind kind;
    RECT rect;  // left, top, right, bottom in client pixels at 96 DPI
    std::wstring_view text;
    bool enabled;
    bool checked = false;
    std::wstring_view labelledBy = {};  // the text of the label that names the control
};

constexpr RECT At(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

inline constexpr std::wstring_view kCaption = L"QJ converter Mervax v1.2 (Demo)";
inline constexpr SIZE kClientSize{317, 179};
inline constexpr std::wstring_view kSourceFiles = L"\\gravir.qj ; \\ramka.qj ";
inline constexpr std::wstring_view kTargetFiles = L"\\gravir ; \\ramka ";
inline constexpr std::wstring_view kDoneMessage =
    L"Два файла конвертированы и находятся в текущей папке!!!";

// Each field and check box comes right after the label that names it; the focusable controls
// keep their tab order.
inline constexpr std::array<ExpectedControl, 14> kControls{{
    {"Label4", Kind::Label, At(8, 64, 193, 13), L"2. Выбери файл для конвертирования", true},
    {"Edit1", Kind::Edit, At(8, 80, 265, 21), L"", false, false,
     L"2. Выбери файл для конвертирования"},
    {"Label5", Kind::Label, At(8, 104, 163, 13), L"3. Выбери файл для сохранения", true},
    {"Edit2", Kind::Edit, At(8, 120, 265, 21), L"", false, false, L"3. Выбери файл для сохранения"},
    {"Button2", Kind::Button, At(200, 144, 65, 25), L"ВЫХОД", true},
    {"Button3", Kind::Button, At(280, 80, 25, 25), L"...", true},
    {"Button4", Kind::Button, At(280, 120, 25, 25), L"...", false},
    {"ProgressBar1", Kind::ProgressBar, At(176, 104, 105, 15), L"Ход конвертирования", true},
    {"Label2", Kind::Label, At(40, 16, 124, 13), L"Удалить исходный файл", true},
    {"CheckBox3", Kind::CheckBox, At(8, 16, 17, 17), L"CheckBox3", false, true,
     L"Удалить исходный файл"},
    {"Label3", Kind::Label, At(40, 40, 180, 13), L"Создать имя файла автоматически", true},
    {"CheckBox1", Kind::CheckBox, At(8, 40, 17, 17), L"CheckBox1", false, true,
     L"Создать имя файла автоматически"},
    {"Button5", Kind::Button, At(8, 144, 105, 25), L"конвертировать", true},
    {"Label1", Kind::Label, At(8, 0, 185, 13), L"1. Выбери режим сохранения файла", true},
}};

// The name a screen reader reads for a control: the label that names it, else its own text.
constexpr std::wstring_view ReadAs(const ExpectedControl& control) {
    return control.labelledBy.empty() ? control.text : control.labelledBy;
}

// The index of a control in kControls, which is also its place among the window's children.
constexpr std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].name == name) return i;
    return kControls.size();
}

}  // namespace automation
