#pragma once
// Modal message boxes. Both are captioned with the application's title, centred on the screen,
// and keep the main window from taking input until they are dismissed.

#include <string_view>

namespace ui {

// Only the kind and the buttons the program shows exist. Each backend maps them in a switch, so
// one added here cannot be left without its icon or its buttons.
enum class DialogKind { Custom };  // a custom box shows no icon
enum class DialogButtons { Ok };   // one "OK" button, which Enter and Escape both press

// Shows `text` with the given buttons (the first is the default) and waits until the user
// dismisses the box. With OK as the only button there is no answer to return.
void MessageDialog(std::string_view text, DialogKind kind, DialogButtons buttons);

// The application's error box: error icon, one "OK" button, `text` shown as given.
void ErrorBox(std::string_view text, std::string_view caption);

}  // namespace ui
