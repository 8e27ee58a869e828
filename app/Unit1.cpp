// The converter window's definition table and its three commands: fill in the fields, convert,
// exit.
#include "app/Unit1.h"

#include <string>
#include <string_view>

#include "platform/ui/dialogs.h"
#include "platform/ui/file_stream.h"
#include "samples/program_images.h"

// Describes the window in one constexpr table, kForm1, whose rows tie each control's member of
// TForm1 to its properties and three of the buttons to their handlers. The static_asserts check
// that table during compilation, and Definition() gives it out by reference. A click reaches its
// handler through Button::Click, which runs it under RunGuarded, so an exception from a file write
// ends the handler and is shown in the error box. The converting handler writes two images from
// samples through ui::FileStream. Form1 starts out null and is what AppMain passes to CreateForm.
TForm1* Form1 = nullptr;

namespace {

using ui::Rect;

// Restated by hand, on purpose, in tests/common/expected-layout.txt (the tests' independent
// oracle) and bench/bare_qt_window.cpp and bench/bare_win32_window.cpp (the benchmark's fair
// baselines); see docs/conventions.md.
// clang-format off: one control to a row or two reads better than one field to a line.
constexpr ui::FormDefinition<TForm1, TForm1::kControlCount> kForm1{
    .window =
        {
            .caption = "QJ converter Mervax v1.2 (Demo)",
            .clientWidth = 317,
            .clientHeight = 179,
            .border = ui::BorderStyle::Single,
            .borderIcons = ui::kSystemMenu | ui::kMinimize,
            .color = ui::Color::ButtonFace,
            .font = {.name = "MS Sans Serif",
                     .height = -11,
                     .color = ui::Color::WindowText,
                     .charset = ui::Charset::Default},
            .position = ui::WindowPosition::DesktopCenter,
            .pixelsPerInch = 96,
            .textHeight = 13,
        },
    .controls = {{
        {.member = &TForm1::Label1,
         .name = "Label1",
         .rect = Rect{8, 0, 185, 13},
         .text = "1. Выбери режим сохранения файла"},
        {.member = &TForm1::CheckBox3,
         .name = "CheckBox3",
         .rect = Rect{8, 16, 17, 17},
         .text = "CheckBox3",
         .enabled = false,
         .checked = true,
         .tabOrder = 6,
         .label = "Label2"},
        {.member = &TForm1::Label2,
         .name = "Label2",
         .rect = Rect{40, 16, 124, 13},
         .text = "Удалить исходный файл"},
        {.member = &TForm1::CheckBox1,
         .name = "CheckBox1",
         .rect = Rect{8, 40, 17, 17},
         .text = "CheckBox1",
         .enabled = false,
         .checked = true,
         .tabOrder = 7,
         .label = "Label3"},
        {.member = &TForm1::Label3,
         .name = "Label3",
         .rect = Rect{40, 40, 180, 13},
         .text = "Создать имя файла автоматически"},
        {.member = &TForm1::Label4,
         .name = "Label4",
         .rect = Rect{8, 64, 193, 13},
         .text = "2. Выбери файл для конвертирования"},
        {.member = &TForm1::Edit1,
         .name = "Edit1",
         .rect = Rect{8, 80, 265, 21},
         .text = "",
         .enabled = false,
         .tabOrder = 0,
         .label = "Label4"},
        {.member = &TForm1::Button3,
         .name = "Button3",
         .rect = Rect{280, 80, 25, 25},
         .text = "...",
         .tabOrder = 3,
         .onClick = &TForm1::Button3Click},
        {.member = &TForm1::Label5,
         .name = "Label5",
         .rect = Rect{8, 104, 163, 13},
         .text = "3. Выбери файл для сохранения"},
        // A bar draws no text: this one is its name for screen readers, the progress of the
        // conversion that Button5 starts; no label of the window stands for it.
        {.member = &TForm1::ProgressBar1,
         .name = "ProgressBar1",
         .rect = Rect{176, 104, 105, 15},
         .text = "Ход конвертирования",
         .tabOrder = 5,
         .range = {.min = 0, .max = 100, .position = 0}},
        {.member = &TForm1::Edit2,
         .name = "Edit2",
         .rect = Rect{8, 120, 265, 21},
         .text = "",
         .enabled = false,
         .tabOrder = 1,
         .label = "Label5"},
        {.member = &TForm1::Button4,
         .name = "Button4",
         .rect = Rect{280, 120, 25, 25},
         .text = "...",
         .enabled = false,
         .tabOrder = 4},
        {.member = &TForm1::Button5,
         .name = "Button5",
         .rect = Rect{8, 144, 105, 25},
         .text = "конвертировать",
         .tabOrder = 8,
         .onClick = &TForm1::Button5Click},
        {.member = &TForm1::Button2,
         .name = "Button2",
         .rect = Rect{200, 144, 65, 25},
         .text = "ВЫХОД",
         .tabOrder = 2,
         .onClick = &TForm1::Button2Click},
    }},
};
// clang-format on

static_assert(ui::check::NamesAreUnique(kForm1), "two controls share a name");
// Catches a row that was copied and given a new name but still points at the old member, which the
// check on names would let through.
static_assert(ui::check::MembersAreDistinct(kForm1), "two rows bind the same member");
// The nine controls that are not labels hold 0 to 8, the progress bar included, so adding or
// removing one means renumbering the others. Tab order is independent of the order of the rows.
static_assert(ui::check::TabOrderIsDense(kForm1), "tab order must run 0..n-1 over non-labels");
// The tightest fits are Button3 and Button4 on the right, 280 + 25 = 305 of 317, and the bottom
// row of buttons, 144 + 25 = 169 of 179.
static_assert(ui::check::ControlsFitClientArea(kForm1), "a control lies outside the window");
static_assert(ui::check::ClicksBoundToButtons(kForm1), "clicks belong to enabled buttons");
static_assert(ui::check::StatesMatchKinds(kForm1), "a state does not suit its control's kind");
// The link is by name, as with CheckBox3 and "Label2", so renaming a label means changing the
// .label that refers to it too.
static_assert(ui::check::LabelsNameControls(kForm1),
              "a control's label must be a label of its own");
// All five labels are 13 high, exactly the window's textHeight, so raising textHeight means
// raising their rectangles as well.
static_assert(ui::check::LabelsHoldALine(kForm1), "a label is lower than a line of text");

// Text for the edit fields only: the names that are written to disk are given separately in
// Button5Click, so a change to one does not carry over to the other.
constexpr std::string_view kSourceFiles = "\\gravir.qj ; \\ramka.qj ";
constexpr std::string_view kTargetFiles = "\\gravir ; \\ramka ";
constexpr std::string_view kDoneMessage = "Два файла конвертированы и находятся в текущей папке!!!";

// One program image into one file of the current folder; any failure leaves as ui::Exception.
void WriteImage(std::string_view name, samples::ProgramImage image) {
    ui::FileStream stream{std::string(name)};
    stream.Write(image.start, image.length);
    stream.Close();
}

}  // namespace

// The table has static storage, so the reference stays valid for as long as the program runs.
const ui::FormDefinition<TForm1, TForm1::kControlCount>& TForm1::Definition() {
    return kForm1;
}

void TForm1::Button2Click(ui::Object*) {
    Close();
}

// Sets text and touches no file. Both fields are disabled in the table, so what they show comes
// from here or from Button5Click.
void TForm1::Button3Click(ui::Object*) {
    Edit1.SetText(kSourceFiles);
    Edit2.SetText(kTargetFiles);
}

void TForm1::Button5Click(ui::Object*) {
    Edit1.SetText(kSourceFiles);
    Edit2.SetText(kTargetFiles);
    WriteImage(kWrittenFiles[0], samples::EngravingImage());
    WriteImage(kWrittenFiles[1], samples::FrameImage());
    ui::MessageDialog(kDoneMessage, ui::DialogKind::Custom, ui::DialogButtons::Ok);
}
