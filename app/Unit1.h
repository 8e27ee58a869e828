#pragma once
// The converter window: its controls as named members and the three commands its buttons run.

#include <cstddef>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/form_definition.h"

class TForm1 : public ui::Form {
  public:
    ui::Label Label1;
    ui::CheckBox CheckBox3;
    ui::Label Label2;
    ui::CheckBox CheckBox1;
    ui::Label Label3;
    ui::Label Label4;
    ui::Edit Edit1;
    ui::Button Button3;
    ui::Label Label5;
    ui::ProgressBar ProgressBar1;
    ui::Edit Edit2;
    ui::Button Button4;
    ui::Button Button5;
    ui::Button Button2;

    void Button2Click(ui::Object* Sender);  // exit
    void Button3Click(ui::Object* Sender);  // fill in the two path fields
    void Button5Click(ui::Object* Sender);  // convert: write both sample programs

    static constexpr std::size_t kControlCount = 14;
    // The files the convert command writes into the current folder, in its order.
    static constexpr std::string_view kWrittenFiles[] = {"gravir", "ramka"};
    // Every property of the window and its controls; the constructor adds nothing to it.
    static const ui::FormDefinition<TForm1, kControlCount>& Definition();
};

extern TForm1* Form1;
