// The one exception Run() raises when there is nothing to run, the same from every backend.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/exception.h"

namespace {

// Every backend refuses to run a loop that nothing could end, in the same words.
TEST(ApplicationRun, WithoutAMainFormRaisesTheWidgetLayersException) {
    ui::Application& app = ui::Application::Instance();
    ASSERT_EQ(app.MainForm(), nullptr);
    try {
        app.Run();
        ADD_FAILURE() << "Run() returned";
    } catch (const ui::Exception& error) {
        EXPECT_STREQ(error.what(), "The application has no main form");
    }
}

}  // namespace
