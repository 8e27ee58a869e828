// The window's definition as data: the order its controls are created in, the room its labels
// may take, each compile-time check against the fault it exists for, and a click bound to its
// handler.
#include "platform/ui/form_definition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/Unit1.h"
#include "platform/ui/form.h"
#include "tests/common/expected_layout.h"

namespace {

// Names in the window's expected layout.
std::vector<std::string> Names(const std::vector<const expected::Control*>& controls) {
    std::vector<std::string> names;
    for (const expected::Control* control : controls) names.emplace_back(control->name);
    return names;
}

// Tab order over the focusable controls, each labelled one right after its label, then the
// labels that name nothing.
TEST(Form1Definition, CreatesControlsInTabOrderEachAfterItsLabel) {
    std::vector<const expected::Control*> want;
    for (int place = 0; place < static_cast<int>(expected::kControls.size()); ++place)
        for (const expected::Control& control : expected::kControls)
            if (control.tabOrder == place) {
                if (!control.namedBy.empty()) want.push_back(&expected::Find(control.namedBy));
                want.push_back(&control);
            }
    for (const expected::Control& control : expected::kControls)
        if (control.kind == expected::Kind::Label &&
            std::find(want.begin(), want.end(), &control) == want.end())
            want.push_back(&control);
    ASSERT_EQ(want.size(), expected::kControls.size()) << "a control with no place in the order";

    const auto& def = TForm1::Definition();
    std::vector<std::string> names;
    for (std::size_t index : ui::CreationOrder(def)) names.emplace_back(def.controls[index].name);
    EXPECT_EQ(names, Names(want));
}

// A label may grow right up to the nearest control that shares one of its rows and starts right
// of it, else to the window's edge: a control left of it or only above or below does not stop it.
TEST(Form1Definition, GivesEachLabelTheRoomUpToTheControlBesideIt) {
    const auto& def = TForm1::Definition();
    int labels = 0;
    for (const expected::Control& label : expected::kControls) {
        if (label.kind != expected::Kind::Label) continue;
        ++labels;
        const expected::Rect& l = label.rect;
        int room = expected::kClientWidth;
        for (const expected::Control& other : expected::kControls) {
            const expected::Rect& o = other.rect;
            const bool sharesARow = o.top < l.top + l.height && l.top < o.top + o.height;
            if (&other != &label && sharesARow && o.left > l.left) room = std::min(room, o.left);
        }
        std::size_t row = def.controls.size();
        for (std::size_t i = 0; i < def.controls.size(); ++i)
            if (def.controls[i].name == label.name) row = i;
        ASSERT_LT(row, def.controls.size()) << label.name;
        EXPECT_EQ(ui::FreeToRightOf(def, row), room) << label.name;
    }
    EXPECT_GT(labels, 0) << "the expected layout lists no label";
}

// Each button's click runs the handler its row names, with the button as the sender; a button
// its row binds to nothing stays a no-op.
TEST(FormDefinitionEvents, AClickRunsTheHandlerItsRowNames) {
    struct Buttons {
        ui::Button first, second, unbound;
        std::vector<std::pair<std::string, ui::Object*>> ran;
        void First(ui::Object* sender) { ran.emplace_back("First", sender); }
        void Second(ui::Object* sender) { ran.emplace_back("Second", sender); }
    };
    const ui::ControlDef<Buttons> rows[] = {
        {.member = &Buttons::first, .name = "first", .rect = {}, .onClick = &Buttons::First},
        {.member = &Buttons::second, .name = "second", .rect = {}, .onClick = &Buttons::Second},
        {.member = &Buttons::unbound, .name = "unbound", .rect = {}},
    };
    Buttons form;
    for (const auto& row : rows)
        std::visit([&](auto member) { ui::BindEvents(form, row, form.*member); }, row.member);
    form.second.Click();
    form.unbound.Click();
    form.first.Click();
    using Ran = std::vector<std::pair<std::string, ui::Object*>>;
    EXPECT_EQ(form.ran, (Ran{{"Second", &form.second}, {"First", &form.first}}));
}

// A tiny form for showing that every check rejects the fault it exists for.
struct Probe {
    ui::Label label;
    ui::Button button;
    ui::CheckBox box;
    ui::ProgressBar bar;
    void Clicked(ui::Object*) {}
};

using ProbeDef = ui::FormDefinition<Probe, 4>;

constexpr ProbeDef Sound() {
    return ProbeDef{
        .window = {.caption = "probe", .clientWidth = 100, .clientHeight = 50},
        .controls = {{
            {.member = &Probe::label, .name = "label", .rect = {0, 0, 40, 13}, .text = "a"},
            {.member = &Probe::button,
             .name = "button",
             .rect = {0, 20, 40, 25},
             .text = "b",
             .tabOrder = 1,
             .onClick = &Probe::Clicked},
            {.member = &Probe::box,
             .name = "box",
             .rect = {50, 0, 17, 17},
             .checked = true,
             .tabOrder = 0,
             .label = "label"},
            {.member = &Probe::bar,
             .name = "bar",
             .rect = {50, 20, 50, 15},
             .tabOrder = 2,
             .range = {0, 100, 0}},
        }},
    };
}

struct Fault {
    const char* what;
    ProbeDef def;
};

constexpr std::array<bool, 8> RunChecks(const ProbeDef& d) {
    return {ui::check::NamesAreUnique(d),       ui::check::MembersAreDistinct(d),
            ui::check::TabOrderIsDense(d),      ui::check::ControlsFitClientArea(d),
            ui::check::ClicksBoundToButtons(d), ui::check::StatesMatchKinds(d),
            ui::check::LabelsNameControls(d),   ui::check::LabelsHoldALine(d)};
}

template <class Edit>
constexpr ProbeDef With(Edit edit) {
    ProbeDef d = Sound();
    edit(d);
    return d;
}

TEST(FormDefinitionChecks, EachFaultFailsExactlyItsOwnCheck) {
    static_assert(RunChecks(Sound()) ==
                  std::array<bool, 8>{true, true, true, true, true, true, true, true});
    struct Row {
        const char* what;
        ProbeDef def;
        std::size_t failing;
    };
    const Row rows[] = {
        {"duplicate name", With([](ProbeDef& d) { d.controls[1].name = "bar"; }), 0},
        {"member bound twice", With([](ProbeDef& d) {
             d.controls[3].member = &Probe::box;
             d.controls[3].range = {};
         }),
         1},
        {"tab order with a gap", With([](ProbeDef& d) { d.controls[3].tabOrder = 3; }), 2},
        {"label in the tab order", With([](ProbeDef& d) { d.controls[0].tabOrder = 3; }), 2},
        {"control without a tab order", With([](ProbeDef& d) { d.controls[3].tabOrder = -1; }), 2},
        {"sticks out to the right", With([](ProbeDef& d) { d.controls[3].rect.width = 51; }), 3},
        {"empty rectangle", With([](ProbeDef& d) { d.controls[1].rect.height = 0; }), 3},
        {"enabled button without handler",
         With([](ProbeDef& d) { d.controls[1].onClick = nullptr; }), 4},
        {"tick on a button", With([](ProbeDef& d) { d.controls[1].checked = true; }), 5},
        {"position outside range", With([](ProbeDef& d) { d.controls[3].range.position = 101; }),
         5},
        {"range on a check box", With([](ProbeDef& d) {
             d.controls[2].range = {0, 1, 0};
         }),
         5},
        {"labelled by a missing label", With([](ProbeDef& d) { d.controls[2].label = "x"; }), 6},
        {"labelled by a button", With([](ProbeDef& d) { d.controls[2].label = "button"; }), 6},
        {"a label labelled", With([](ProbeDef& d) { d.controls[0].label = "label"; }), 6},
        {"one label for two controls", With([](ProbeDef& d) { d.controls[3].label = "label"; }), 6},
        {"a label lower than a line", With([](ProbeDef& d) { d.controls[0].rect.height = 12; }), 7},
    };
    for (const Row& row : rows) {
        std::array<bool, 8> want{true, true, true, true, true, true, true, true};
        want[row.failing] = false;
        EXPECT_EQ(RunChecks(row.def), want) << row.what;
    }
    // A disabled button may go without a handler.
    EXPECT_TRUE(ui::check::ClicksBoundToButtons(With([](ProbeDef& d) {
        d.controls[1].enabled = false;
        d.controls[1].onClick = nullptr;
    })));
}

// A labelled control comes right after its label, whatever the table order; the tab order of
// the focusable controls stays as defined.
TEST(FormDefinitionChecks, CreationOrderPutsEachLabelJustBeforeItsControl) {
    ProbeDef d = Sound();
    std::swap(d.controls[0], d.controls[3]);  // the label last in the table
    std::vector<std::string> names;
    for (std::size_t index : ui::CreationOrder(d)) names.emplace_back(d.controls[index].name);
    EXPECT_EQ(names, (std::vector<std::string>{"label", "box", "button", "bar"}));
}

}  // namespace
