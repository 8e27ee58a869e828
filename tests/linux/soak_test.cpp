// Hundreds of converts in one process, each box dismissed as a user would: the peak memory
// stays where it was after the first few, and every file written along the way is byte-exact.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "platform/qt/qt_widgets.h"
#include "platform/ui/application.h"
#include "tests/common/expected_files.h"
#include "tests/common/expected_layout.h"
#include "tests/common/scratch_folder.h"

namespace {

constexpr int kConverts = 300;
constexpr int kWarmUp = 10;
// A few hundred KiB: what allocator and font caches may still settle by, far below what a
// leak of one box, one image or one file buffer per convert would add over the run. On a bare
// Debian root with only the fonts the program needs, the caches take one step of about 300 KiB
// after the tenth convert and then hold (the same after 300 and after 1,200 converts).
constexpr long kAllowedGrowthKiB = 512;
// AddressSanitizer keeps freed memory in quarantine, so under it the peak grows with what is
// freed; its leak checker watches the same converts instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakIsMeaningful = false;
#else
constexpr bool kPeakIsMeaningful = true;
#endif

// A field of /proc/self/status in KiB, such as VmHWM, the peak resident size.
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

// Presses Return on the next modal box as soon as it is up; counts the boxes it dismissed.
class BoxDismisser {
  public:
    BoxDismisser() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            lastText = ui::qt::FromQt(box->text());
            ++dismissed;
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer_.start();
    }
    int dismissed = 0;
    std::string lastText;

  private:
    QTimer timer_;
};

// The offscreen platform says once per box that it cannot pass size hints on; the rest of what
// Qt says still shows.
QtMessageHandler qtHandler = nullptr;
void QuietAboutSizeHints(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains("propagateSizeHints")) qtHandler(type, context, text);
}

TEST(Soak, HundredsOfConvertsKeepThePeakMemoryAndWriteExactFiles) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qtHandler = qInstallMessageHandler(QuietAboutSizeHints);
    ui::Application::Instance().Initialize();
    ui::Application::Instance().SetTitle(expected::kTitle);
    {
        testing_support::ScratchFolder scratch{"qj-soak"};
        auto form = std::make_unique<TForm1>();
        ui::BuildForm(*form, TForm1::Definition());
        Form1 = form.get();
        form->Show();
        QWidget* window = form->Handle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QWidget* button = form->Button5.Handle();
        const QPoint centre = button->mapTo(window, button->rect().center());
        const auto files = expected::Files();

        BoxDismisser dismisser;
        long warmPeak = 0;
        int exact = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 1; round <= kConverts; ++round) {
            // Returns once the completion box is dismissed: the click runs the command.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
            ASSERT_EQ(dismisser.dismissed, round) << "no box after convert " << round;
            ASSERT_EQ(dismisser.lastText, expected::kDoneMessage);
            if (std::all_of(files.begin(), files.end(), [](const expected::File& file) {
                    return testing_support::ReadAll(file.name) == file.bytes;
                }))
                ++exact;
            if (round == kWarmUp) warmPeak = StatusKiB("VmHWM");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long finalPeak = StatusKiB("VmHWM");
        std::printf(
            "%d converts in %.1f s; peak memory %ld KiB after %d, %ld KiB after all "
            "(+%ld KiB); resident now %ld KiB\n",
            kConverts, seconds, warmPeak, kWarmUp, finalPeak, finalPeak - warmPeak,
            StatusKiB("VmRSS"));
        EXPECT_EQ(exact, kConverts) << "converts whose files were not byte-exact";
        ASSERT_GT(warmPeak, 0);
        if (kPeakIsMeaningful) {
            EXPECT_LE(finalPeak - warmPeak, kAllowedGrowthKiB);
        } else {
            std::printf("the peak is not checked under AddressSanitizer\n");
        }
        Form1 = nullptr;
        form.reset();
    }
    ui::Application::Instance().Shutdown();
}

}  // namespace
