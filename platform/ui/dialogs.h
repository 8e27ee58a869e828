#pragma once
// Modal message boxes. Both are captioned with the application's title, centred on the screen,
// and keep the main window from taking input until they are dismissed.

#include <string_view>

namespace ui {

enum class DialogKind { Custom };  // a custom box shows no icon
enum DialogButton : unsigned { kOk = 1u };
enum class DialogResult { None, Ok };

// Shows `text` with the given buttons (the first is the default) and waits for the user.
DialogResult MessageDialog(std::string_view text, DialogKind kind, unsigned buttons);

// The application's error box: error icon, one "OK" button, `text` shown as given.
void ErrorBox(std::string_view text, std::string_view caption);

}  // namespace ui
