// Hundreds of converts in one process over the real Win32 widget layer, each completion box
// dismissed from another thread as a user's click would: after every convert the process holds
// the GDI objects, USER objects and kernel handles it held before, and every file is byte-exact.
// Wine answers GetGuiResources and GetProcessHandleCount with 0, so the objects are also counted
// the long way: every GDI handle value GetObjectType knows, every window and menu handle value
// IsWindow/IsMenu knows, every kernel handle value GetHandleInformation knows. Wine's own caches
// (device contexts with their regions and bitmaps, a few handles of its own) fill up once at
// some convert or other and then stay, and Wine 10's GDI count swings up and down by a few
// between converts; a leak grows with every convert it happens in and never comes back down.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "platform/ui/application.h"
#include "tests/common/expected_files.h"
#include "tests/common/expected_layout.h"
#include "tests/common/scratch_folder.h"

namespace {

constexpr int kConverts = 200;
// The first converts load what stays loaded (the box's dialog resources, the system's caches of
// device contexts and bitmaps), as on Linux.
constexpr int kWarmUp = 10;
// Handle values are handed out low first; the count checks that none came near this bound.
constexpr std::uintptr_t kHighestIndex = 0x1000;
// What the system's caches may add after the warm-up, in at most this many lasting rises.
constexpr int kAllowedSteps = 8;
// The last converts are counted but not judged: a swing up in them has had no time to come
// back down, so it would pass for a lasting rise.
constexpr int kSettle = 20;
constexpr int kAllowedCachedGdi = 16;
constexpr int kAllowedCachedHandles = 4;

struct Counts {
    DWORD gdiReported = 0, userReported = 0, handlesReported = 0;
    int gdi = 0, user = 0, handles = 0;
    std::uintptr_t highest = 0;  // the highest handle value found, of any kind
};

// How a count went over the converts after the warm-up: only what it never again fell below.
// A swing comes back down and leaves no mark; a cache that fills rises once; a leak rises with
// every convert it happens in.
struct Growth {
    int rises = 0;     // converts after which the lasting level went up
    long long by = 0;  // how far it went up, from before the first judged convert
};

Growth LastingGrowth(long long before, const std::vector<long long>& after) {
    // floor[k]: the lowest count from convert k to the end.
    std::vector<long long> floor(after.size());
    long long lowest = std::numeric_limits<long long>::max();
    for (std::size_t k = after.size(); k-- > 0;) floor[k] = lowest = std::min(lowest, after[k]);
    Growth growth;
    long long level = before;
    for (std::size_t k = 0; k + kSettle < floor.size(); ++k)
        if (floor[k] > level) {
            ++growth.rises;
            growth.by += floor[k] - level;
            level = floor[k];
        }
    return growth;
}

std::string Describe(const Counts& c) {
    return "GetGuiResources GDI " + std::to_string(c.gdiReported) + ", USER " +
           std::to_string(c.userReported) + ", GetProcessHandleCount " +
           std::to_string(c.handlesReported) + "; counted GDI " + std::to_string(c.gdi) +
           ", USER " + std::to_string(c.user) + ", handles " + std::to_string(c.handles);
}

Counts Count() {
    Counts c;
    const HANDLE self = GetCurrentProcess();
    c.gdiReported = GetGuiResources(self, GR_GDIOBJECTS);
    c.userReported = GetGuiResources(self, GR_USEROBJECTS);
    GetProcessHandleCount(self, &c.handlesReported);
    // Both tables index their handles by the low word, hand out low indices first, and take a
    // handle without its generation in the high word.
    for (std::uintptr_t i = 1; i < kHighestIndex; ++i) {
        bool used = false;
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(i)) != 0) ++c.gdi, used = true;
        if (IsWindow(reinterpret_cast<HWND>(i)) || IsMenu(reinterpret_cast<HMENU>(i)))
            ++c.user, used = true;
        DWORD flags = 0;
        if (i % 4 == 0 && GetHandleInformation(reinterpret_cast<HANDLE>(i), &flags))
            ++c.handles, used = true;
        if (used) c.highest = i;
    }
    return c;
}

// Another thread that presses OK on every message box of this process as soon as it is up.
class BoxDismisser {
  public:
    BoxDismisser() : thread_([this] { Run(); }) {}
    ~BoxDismisser() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> dismissed{0};
    std::wstring LastText() const { return lastText_; }

  private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (process == GetCurrentProcessId() && std::wstring(name) == L"#32770" &&
            IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    void Run() {
        HWND last = nullptr;
        while (!stop_) {
            HWND box = nullptr;
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
            if (box != nullptr && box != last) {
                wchar_t text[256] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 256);
                lastText_ = text;
                last = box;
                ++dismissed;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            if (box == nullptr) last = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> stop_{false};
    std::wstring lastText_;
    std::thread thread_;
};

// Handles what the convert left queued (the repaint after the box, timers) until the thread
// has been idle for a while, as the program is between two clicks.
void LetTheWindowSettle() {
    for (int idle = 0; idle < 3;) {
        MSG message;
        bool any = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            any = true;
        }
        idle = any ? 0 : idle + 1;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

TEST(Soak, EveryConvertGivesBackItsObjectsAndHandlesAndWritesExactFiles) {
    ui::Application& app = ui::Application::Instance();
    app.Initialize();
    app.SetTitle(expected::kTitle);
    {
        testing_support::ScratchFolder scratch{"qj-soak"};
        app.CreateForm(Form1);
        ShowWindow(static_cast<HWND>(Form1->Handle()), SW_SHOW);
        const HWND button = static_cast<HWND>(Form1->Button5.Handle());
        const auto files = expected::Files();
        BoxDismisser dismisser;

        std::printf("before the first convert: %s\n", Describe(Count()).c_str());
        for (int round = 1; round <= kWarmUp; ++round) {
            SendMessageW(button, BM_CLICK, 0, 0);
            ASSERT_EQ(dismisser.dismissed, round) << "no box after convert " << round;
            LetTheWindowSettle();
            std::printf("after convert %d: %s\n", round, Describe(Count()).c_str());
        }
        const auto countBegan = std::chrono::steady_clock::now();
        const Counts start = Count();
        std::printf("one count takes %.0f ms\n", std::chrono::duration<double, std::milli>(
                                                     std::chrono::steady_clock::now() - countBegan)
                                                     .count());
        int exact = 0;
        std::vector<Counts> after;
        const auto began = std::chrono::steady_clock::now();
        for (int round = kWarmUp + 1; round <= kConverts; ++round) {
            // Returns once the box is dismissed: the click runs the command.
            SendMessageW(button, BM_CLICK, 0, 0);
            ASSERT_EQ(dismisser.dismissed, round) << "no box after convert " << round;
            if (std::all_of(files.begin(), files.end(), [](const expected::File& file) {
                    return testing_support::ReadAll(file.name) == file.bytes;
                }))
                ++exact;
            LetTheWindowSettle();
            after.push_back(Count());
            if (round == kWarmUp + 1 || round % 50 == 0)
                std::printf("after convert %d: %s\n", round, Describe(after.back()).c_str());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf("%d more converts in %.1f s, counted after each\n", kConverts - kWarmUp,
                    seconds);
        EXPECT_EQ(dismisser.LastText(), expected::kWideDoneMessage);
        EXPECT_EQ(exact, kConverts - kWarmUp) << "converts whose files were not byte-exact";
        // Per count: a few lasting rises at most, no more than a cache holds in all.
        const auto judge = [&](const char* name, auto member, long long allowed) {
            std::vector<long long> values;
            long long least = std::numeric_limits<long long>::max(), most = 0;
            for (const Counts& c : after) {
                values.push_back(static_cast<long long>(c.*member));
                least = std::min(least, values.back());
                most = std::max(most, values.back());
            }
            const Growth growth = LastingGrowth(static_cast<long long>(start.*member), values);
            std::printf("%s: %lld before, %lld to %lld after; lasting rises %d, by %lld\n", name,
                        static_cast<long long>(start.*member), least, most, growth.rises,
                        growth.by);
            EXPECT_LE(growth.rises, kAllowedSteps) << name << " kept rising";
            EXPECT_LE(growth.by, allowed) << name << " grew for good";
        };
        judge("counted GDI", &Counts::gdi, kAllowedCachedGdi);
        judge("counted USER", &Counts::user, 0);
        judge("counted handles", &Counts::handles, kAllowedCachedHandles);
        judge("GetGuiResources GDI", &Counts::gdiReported, kAllowedCachedGdi);
        judge("GetGuiResources USER", &Counts::userReported, 0);
        judge("GetProcessHandleCount", &Counts::handlesReported, kAllowedCachedHandles);
        EXPECT_GT(start.gdi, 0) << "the GDI count sees nothing";
        EXPECT_GT(start.user, 0) << "the USER count sees nothing";
        EXPECT_GT(start.handles, 0) << "the handle count sees nothing";
        std::uintptr_t highest = start.highest;
        for (const Counts& c : after) highest = std::max(highest, c.highest);
        EXPECT_LT(highest, kHighestIndex / 2) << "the counts may miss handles above";
    }
    app.Shutdown();
}

}  // namespace
