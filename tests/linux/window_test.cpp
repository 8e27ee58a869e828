// The converter window in-process, over the real Qt widgets: every control against the expected
// layout, the keyboard, the three commands, their dialogs and the error box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "platform/qt/qt_widgets.h"
#include "platform/ui/application.h"
#include "platform/ui/exception.h"
#include "tests/common/expected_files.h"
#include "tests/common/expected_layout.h"
#include "tests/common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using expected::kSourceFiles;
using expected::kTargetFiles;

// One QApplication for the whole run, as the program has.
class QtEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ui::Application::Instance().Initialize();
        ui::Application::Instance().SetTitle(expected::kTitle);
    }
    void TearDown() override { ui::Application::Instance().Shutdown(); }
};
[[maybe_unused]] testing::Environment* const kQt =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

using testing_support::ReadAll;

// A mouse click as the window system delivers it, so that modality applies.
void ClickOn(const ui::Control& control) {
    QWidget* widget = control.Handle();
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr) << "the form is not shown";
    QTest::mouseClick(window, Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// What a modal box showed, seen from inside its own event loop.
struct BoxSeen {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<std::string> buttons;
    bool okIsDefault = false;
    bool applicationModal = false;
    QRect geometry;
    bool clickOnMainWindowArrived = false;
};

// Watches for the next modal box, records it, tries a click on the main window past it, and
// dismisses it with Return. A box that never comes leaves `seen` empty.
class ModalBoxWatcher {
  public:
    explicit ModalBoxWatcher(TForm1& form) : form_(form) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    std::optional<BoxSeen> seen;

  private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            if (++polls_ > 1000) timer_.stop();  // five seconds: the box is not coming
            return;
        }
        timer_.stop();
        BoxSeen s;
        s.caption = ui::qt::FromQt(box->windowTitle());
        s.text = ui::qt::FromQt(box->text());
        s.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            s.buttons.push_back(ui::qt::FromQt(button->text()));
        s.okIsDefault = box->defaultButton() != nullptr && box->defaultButton()->text() == "OK";
        s.applicationModal = box->windowModality() == Qt::ApplicationModal;
        // Placed by its frame's corner, which is what pos() gives.
        s.geometry = QRect(box->pos(), box->size());
        // The fill-in command would refill Edit1 if the click got through.
        form_.Edit1.SetText("");
        ClickOn(form_.Button3);
        s.clickOnMainWindowArrived = !form_.Edit1.Text().empty();
        seen = s;
        QTest::keyClick(box, Qt::Key_Return);
    }

    TForm1& form_;
    QTimer timer_;
    int polls_ = 0;
};

// The application's error box: captioned with the title, the error icon, the text, one OK.
void ExpectErrorBox(const BoxSeen& box, const std::string& text) {
    EXPECT_EQ(box.caption, expected::kTitle);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
}

// A converter window of its own for each test, shown, in a fresh current folder.
class Form1Test : public testing::Test {
  protected:
    void SetUp() override {
        form_ = std::make_unique<TForm1>();
        ui::BuildForm(*form_, TForm1::Definition());
        Form1 = form_.get();
    }
    void TearDown() override {
        Form1 = nullptr;
        form_.reset();
    }
    void ShowAndActivate() {
        form_->Show();
        QWidget* window = form_->Handle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    TForm1& form() { return *form_; }
    testing_support::ScratchFolder scratch_{"qj-window"};
    const fs::path folder_ = scratch_.Path();

  private:
    std::unique_ptr<TForm1> form_;
};

TEST_F(Form1Test, WindowHasTheDefinedCaptionFixedClientSizeAndBorderIcons) {
    QWidget* window = form().Handle();
    EXPECT_FALSE(form().Visible()) << "created hidden";
    EXPECT_EQ(form().Caption(), expected::kCaption);
    const QSize client(expected::kClientWidth, expected::kClientHeight);
    EXPECT_EQ(window->size(), client);
    EXPECT_EQ(window->minimumSize(), client) << "not resizable";
    EXPECT_EQ(window->maximumSize(), client) << "not resizable";
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    ShowAndActivate();
    EXPECT_TRUE(form().Visible());
    const QRect desktop = window->screen()->availableGeometry();
    EXPECT_LE((window->geometry().center() - desktop.center()).manhattanLength(), 2) << "centred";
}

// The widget of a control, found by the name the layout gives it.
QWidget* WidgetNamed(TForm1& form, std::string_view name) {
    return form.Handle()->findChild<QWidget*>(
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
        Qt::FindDirectChildrenOnly);
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every control of the expected layout against the widget the program built for it.
TEST_F(Form1Test, EveryControlMatchesTheExpectedLayout) {
    using expected::Kind;
    QWidget* window = form().Handle();
    EXPECT_EQ(window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              static_cast<qsizetype>(expected::kControls.size()))
        << "no control more or less than the layout has";
    for (const expected::Control& want : expected::kControls) {
        SCOPED_TRACE(std::string(want.name));
        QWidget* widget = WidgetNamed(form(), want.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->isEnabled(), want.enabled);
        const QFontInfo font(widget->font());
        EXPECT_EQ(font.family().toStdString(), "Liberation Sans") << "stands in for MS Sans Serif";
        EXPECT_EQ(font.pixelSize(), 11);

        const QRect rect(want.rect.left, want.rect.top, want.rect.width, want.rect.height);
        if (want.kind == Kind::Label) {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), ToQString(want.text));
            // A label takes its text's room from the given corner, so it is never clipped.
            EXPECT_EQ(widget->pos(), rect.topLeft());
            EXPECT_GE(widget->height(), rect.height());
            EXPECT_GE(widget->width(),
                      QFontMetrics(widget->font()).horizontalAdvance(label->text()));
            EXPECT_GE(widget->width(), widget->sizeHint().width());
        } else {
            EXPECT_EQ(widget->geometry(), rect);
        }
        switch (want.kind) {
            case Kind::Label:
                break;
            case Kind::Edit: {
                auto* edit = qobject_cast<QLineEdit*>(widget);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text(), ToQString(want.text));
                break;
            }
            case Kind::Button: {
                auto* button = qobject_cast<QPushButton*>(widget);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), ToQString(want.text));
                EXPECT_GE(rect.width(),
                          QFontMetrics(widget->font()).horizontalAdvance(button->text()));
                break;
            }
            case Kind::CheckBox: {
                auto* box = qobject_cast<QCheckBox*>(widget);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), ToQString(want.text));
                EXPECT_EQ(box->isChecked(), want.checked);
                break;
            }
            case Kind::ProgressBar: {
                auto* bar = qobject_cast<QProgressBar*>(widget);
                ASSERT_NE(bar, nullptr);
                EXPECT_EQ(bar->minimum(), want.range.min);
                EXPECT_EQ(bar->maximum(), want.range.max);
                EXPECT_EQ(bar->value(), want.range.position);
                EXPECT_FALSE(bar->isTextVisible()) << "no percentage over the bar";
                break;
            }
        }
    }
}

// The focus chain passes the controls that have a tab order in that order.
TEST_F(Form1Test, FocusChainFollowsTheTabOrder) {
    std::vector<std::string> want;
    for (int place = 0; place < static_cast<int>(expected::kControls.size()); ++place)
        for (const expected::Control& c : expected::kControls)
            if (c.tabOrder == place) want.emplace_back(c.name);
    ASSERT_FALSE(want.empty());
    QWidget* window = form().Handle();
    std::vector<std::string> seen;
    for (QWidget* w = window->nextInFocusChain(); w != window && seen.size() < 100;
         w = w->nextInFocusChain()) {
        const std::string name = w->objectName().toStdString();
        if (std::find(want.begin(), want.end(), name) != want.end()) seen.push_back(name);
    }
    EXPECT_EQ(seen, want);
}

// The face that stands in for the window's has a glyph of its own for every character of
// every text, so that no text falls back to another face.
TEST_F(Form1Test, TheChosenFaceHoldsEveryGlyph) {
    for (const expected::Control& want : expected::kControls) {
        SCOPED_TRACE(std::string(want.name));
        QWidget* widget = WidgetNamed(form(), want.name);
        ASSERT_NE(widget, nullptr);
        const QFontMetrics metrics(widget->font());
        for (const char32_t c : ToQString(want.text).toStdU32String())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST_F(Form1Test, FillInTwiceGivesTheSameTextsAndLeavesTheFieldsDisabled) {
    ShowAndActivate();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ClickOn(form().Button3);
        EXPECT_EQ(form().Edit1.Text(), kSourceFiles);
        EXPECT_EQ(form().Edit2.Text(), kTargetFiles);
        EXPECT_FALSE(form().Edit1.Enabled());
        EXPECT_FALSE(form().Edit2.Enabled());
    }
    EXPECT_TRUE(fs::is_empty(folder_)) << "fill-in writes nothing";
}

TEST_F(Form1Test, DisabledButtonDoesNothing) {
    ShowAndActivate();
    ClickOn(form().Button4);
    EXPECT_EQ(form().Edit1.Text(), "");
    EXPECT_TRUE(fs::is_empty(folder_));
}

// Tab and Shift+Tab visit the enabled buttons in tab order; Space and Enter press the focused one.
TEST_F(Form1Test, KeyboardMovesAmongEnabledButtonsAndPressesThem) {
    ShowAndActivate();
    QWindow* window = form().Handle()->windowHandle();
    const auto focused = [] { return QApplication::focusWidget(); };
    QWidget* button2 = form().Button2.Handle();
    QWidget* button3 = form().Button3.Handle();
    QWidget* button5 = form().Button5.Handle();
    EXPECT_EQ(focused(), button2) << "the first enabled control in tab order has the focus";

    for (QWidget* next : {button3, button5, button2}) {
        QTest::keyClick(window, Qt::Key_Tab);
        EXPECT_EQ(focused(), next) << "Tab";
    }
    for (QWidget* previous : {button5, button3, button2}) {
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), previous) << "Shift+Tab";
    }

    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(focused(), button3);
    // As X11 delivers them: the keypad's Enter carries the keypad modifier.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(std::unique_ptr<char[]>(QTest::toString(key)).get());
        form().Edit1.SetText("");
        QTest::keyClick(window, key, modifiers);
        EXPECT_EQ(form().Edit1.Text(), kSourceFiles);
    }
}

TEST_F(Form1Test, ConvertWritesBothFilesThenShowsTheModalCompletionBox) {
    ShowAndActivate();
    ModalBoxWatcher watcher(form());
    ClickOn(form().Button5);

    ASSERT_TRUE(watcher.seen.has_value()) << "no completion box";
    const BoxSeen& box = *watcher.seen;
    EXPECT_EQ(box.caption, expected::kTitle);
    EXPECT_EQ(box.text, expected::kDoneMessage);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(box.okIsDefault);
    EXPECT_TRUE(box.applicationModal);
    EXPECT_FALSE(box.clickOnMainWindowArrived) << "the main window took a click past the box";
    const QRect desktop = form().Handle()->screen()->availableGeometry();
    EXPECT_LE((box.geometry.center() - desktop.center()).manhattanLength(), 2) << "centred";

    EXPECT_EQ(form().Edit2.Text(), kTargetFiles);
    for (const expected::File& file : expected::Files())
        EXPECT_EQ(ReadAll(file.name), file.bytes) << file.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}),
              static_cast<std::ptrdiff_t>(expected::kSamples.size()));
}

struct ErrorCase {
    std::string what;
    std::function<void()> arrange;
    std::string shown;
    std::function<void()> expectAfter;
};

TEST_F(Form1Test, FileThatCannotBeCreatedShowsTheErrorBoxAndTheWindowGoesOn) {
    const auto files = expected::Files();
    const std::string first(files[0].name);
    const std::string second(files[1].name);
    const ErrorCase cases[] = {
        {"a folder named " + first, [&] { fs::create_directory(first); },
         expected::ErrorBoxText(expected::kCannotCreate, first),
         [&] { EXPECT_FALSE(fs::exists(second)); }},
        {"a read-only " + second,
         [&] {
             std::ofstream(second) << "old";
             chmod(second.c_str(), 0444);
         },
         expected::ErrorBoxText(expected::kCannotCreate, second),
         [&] {
             EXPECT_EQ(ReadAll(first), files[0].bytes) << first << " complete";
             EXPECT_EQ(ReadAll(second), "old");
         }},
    };
    ShowAndActivate();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = folder_ / c.what;
        fs::create_directory(here);
        fs::current_path(here);
        c.arrange();
        {
            ModalBoxWatcher watcher(form());
            ClickOn(form().Button5);
            ASSERT_TRUE(watcher.seen.has_value()) << "no error box";
            ExpectErrorBox(*watcher.seen, c.shown);
            EXPECT_TRUE(watcher.seen->applicationModal);
            EXPECT_FALSE(watcher.seen->clickOnMainWindowArrived);
        }
        c.expectAfter();
        // Still usable: a command runs again.
        form().Edit1.SetText("");
        ClickOn(form().Button3);
        EXPECT_EQ(form().Edit1.Text(), kSourceFiles);
        EXPECT_TRUE(form().Visible());
        fs::current_path(folder_);
    }
}

// Whatever a handler throws reaches the same error box: a ui::Exception or any other
// std::exception with its message, anything else with none; the window goes on.
TEST_F(Form1Test, ErrorBoxShowsWhatAHandlerThrew) {
    struct Thrown {
        const char* what;
        std::function<void()> raise;
        std::string shown;
    };
    const std::string_view name = expected::kSamples.back().name;
    const Thrown cases[] = {
        {"ui::Exception",
         [name] { throw ui::Exception(expected::Fill(expected::kCannotWrite, name)); },
         expected::ErrorBoxText(expected::kCannotWrite, name)},
        {"std::runtime_error", [] { throw std::runtime_error("Out of handles"); },
         expected::Fill(expected::kErrorBox, "Out of handles")},
        {"an int", [] { throw 42; }, ""},
    };
    ShowAndActivate();
    for (const Thrown& c : cases) {
        SCOPED_TRACE(c.what);
        form().Button5.SetOnClick([&c](ui::Object*) { c.raise(); });
        ModalBoxWatcher watcher(form());
        ClickOn(form().Button5);
        ASSERT_TRUE(watcher.seen.has_value()) << "no error box";
        ExpectErrorBox(*watcher.seen, c.shown);
        EXPECT_TRUE(form().Visible());
    }
    EXPECT_TRUE(fs::is_empty(folder_)) << "the convert command was replaced";
}

// The exit command closes the main form, which ends the application's loop.
TEST(Form1Exit, ExitButtonEndsTheMessageLoop) {
    ui::Application& app = ui::Application::Instance();
    app.CreateForm(Form1);
    ASSERT_EQ(app.MainForm(), Form1);
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        ClickOn(Form1->Button2);
        clicked = true;
    });
    // Should the click not end the loop, this ends it so that the test fails instead of hanging.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(5000);
    app.Run();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(Form1->Visible());
}

}  // namespace
