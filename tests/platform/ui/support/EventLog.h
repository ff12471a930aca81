#pragma once
// A log of the events controls raise, as "name event" lines in the order they came,
// for the tables of event cases: Watch hooks every event the tests look at.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace ui {
class Control;
class Edit;
class NumberBox;
class ComboBox;
class ComboEdit;
class CheckBox;
class Switch;
class CustomDateTimeEdit;
class Memo;
class ListBox;
class TabControl;
class Grid;
class Form;
}  // namespace ui

namespace uitest {

// Logged events as the tests compare them (GoogleTest prints these readably).
using Events = std::vector<std::string>;

struct EventLog {
    QStringList lines;

    void Add(const QString& line) { lines << line; }
    // Takes the lines logged so far.
    Events Take();

    // OnClick, OnEnter, OnExit.
    void Watch(ui::Control& c, const QString& name);
    // And OnChange, OnChangeTracking, OnTyping with the text ("edit tracking Ab").
    void Watch(ui::Edit& e, const QString& name);
    // And OnChange with the value.
    void Watch(ui::NumberBox& n, const QString& name);
    void Watch(ui::ComboBox& c, const QString& name);
    void Watch(ui::ComboEdit& c, const QString& name);
    void Watch(ui::CheckBox& c, const QString& name);
    void Watch(ui::Switch& s, const QString& name);
    void Watch(ui::CustomDateTimeEdit& d, const QString& name);
    void Watch(ui::Memo& m, const QString& name);
    void Watch(ui::ListBox& l, const QString& name);
    void Watch(ui::TabControl& t, const QString& name);
    void Watch(ui::Grid& g, const QString& name);
};

// A tap (press and release) at a point of the control, through its form.
void Tap(ui::Control& c, float x, float y);
// A tap at the control's centre.
void Tap(ui::Control& c);
// The keys of `text` typed into the focused control through the form, one key-down
// per character (letters and digits with their key codes, as the window host sends them).
void Type(ui::Form& form, const QString& text);
// One key through the form (down and up).
void Press(ui::Form& form, int key, unsigned shift = 0);

}  // namespace uitest
