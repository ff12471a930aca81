/*
 * Records what controls report and feeds them input, so a test can compare the events that a tap
 * or a key causes. Each Watch overload assigns handlers that append a line to the shared list when
 * the event fires, and Take empties that list. Overloads for special controls first call the one
 * for a base class, then add or replace handlers. The handlers keep the log's address and often
 * the control's, so both must live as long as events can fire. Tap, Type and Press go through the
 * form's dispatch calls instead of raising events directly.
 */
#include "tests/platform/ui/support/EventLog.h"

#include "platform/rtl/DateTime.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/NumberBox.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"

using namespace ui;

namespace uitest {

// Clears the list as it hands it over, so the next call returns only later events; with nothing
// logged the result is empty.
Events EventLog::Take() {
    Events out;
    for (const QString& line : lines) out.push_back(line.toStdString());
    lines.clear();
    return out;
}

// Handlers are assigned, so any the test had set on these events before are replaced. The overload
// is chosen by the static type: a check box passed as a Control& logs no changes.
void EventLog::Watch(Control& c, const QString& name) {
    c.OnClick = [this, name](rtl::TObject*) { Add(name + " click"); };
    c.OnEnter = [this, name](rtl::TObject*) { Add(name + " enter"); };
    c.OnExit = [this, name](rtl::TObject*) { Add(name + " exit"); };
}

void EventLog::Watch(Edit& e, const QString& name) {
    // The cast picks the base overload; without it the call would resolve to this same function
    // and recurse without end.
    Watch(static_cast<Control&>(e), name);
    e.OnChange = [this, name, &e](rtl::TObject*) { Add(name + " change " + e.GetText()); };
    e.OnChangeTracking = [this, name, &e](rtl::TObject*) { Add(name + " tracking " + e.GetText()); };
    e.OnTyping = [this, name, &e](rtl::TObject*) { Add(name + " typing " + e.GetText()); };
}

void EventLog::Watch(NumberBox& n, const QString& name) {
    Watch(static_cast<Edit&>(n), name);
    // Replaces the handler just set by the Edit overload, so a change logs the number once and not
    // the text as well.
    n.OnChange = [this, name, &n](rtl::TObject*) { Add(name + " change " + QString::number(n.Value())); };
}

void EventLog::Watch(ComboBox& c, const QString& name) {
    Watch(static_cast<Control&>(c), name);
    c.OnChange = [this, name, &c](rtl::TObject*) { Add(name + " change " + QString::number(c.ItemIndex())); };
    c.OnPopup = [this, name](rtl::TObject*) { Add(name + " popup"); };
    c.OnClosePopup = [this, name](rtl::TObject*) { Add(name + " closepopup"); };
}

void EventLog::Watch(ComboEdit& c, const QString& name) {
    Watch(static_cast<Edit&>(c), name);
    c.OnPopup = [this, name](rtl::TObject*) { Add(name + " popup"); };
    c.OnClosePopup = [this, name](rtl::TObject*) { Add(name + " closepopup"); };
}

void EventLog::Watch(CheckBox& c, const QString& name) {
    Watch(static_cast<Control&>(c), name);
    c.OnChange = [this, name, &c](rtl::TObject*) { Add(name + (c.IsChecked() ? " change on" : " change off")); };
}

void EventLog::Watch(Switch& s, const QString& name) {
    Watch(static_cast<Control&>(s), name);
    s.OnSwitch = [this, name, &s](rtl::TObject*) { Add(name + (s.IsChecked() ? " switch on" : " switch off")); };
}

void EventLog::Watch(CustomDateTimeEdit& d, const QString& name) {
    // Goes straight to the Control overload, so no tracking or typing lines come from date and
    // time edits.
    Watch(static_cast<Control&>(d), name);
    // In this format nn stands for minutes, as mm is the month: 14 March 2024 at half past two
    // logs as "2024-03-14 14:30:00".
    d.OnChange = [this, name, &d](rtl::TObject*) { Add(name + " change " + rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", d.DateTime())); };
    d.OnOpenPicker = [this, name](rtl::TObject*) { Add(name + " open"); };
    d.OnClosePicker = [this, name](rtl::TObject*) { Add(name + " close"); };
}

void EventLog::Watch(Memo& m, const QString& name) {
    Watch(static_cast<Control&>(m), name);
    // Line breaks become bars so that an event stays on one line: "a" and "b" on two lines log as
    // "a|b". The replacement works on a copy, leaving the memo's text alone.
    auto text = [&m] { return QString(m.GetText()).replace(QLatin1Char('\n'), QLatin1Char('|')); };
    m.OnChange = [this, name, text](rtl::TObject*) { Add(name + " change " + text()); };
    m.OnChangeTracking = [this, name, text](rtl::TObject*) { Add(name + " tracking " + text()); };
    m.OnTyping = [this, name, text](rtl::TObject*) { Add(name + " typing " + text()); };
}

void EventLog::Watch(ListBox& l, const QString& name) {
    Watch(static_cast<Control&>(l), name);
    l.OnChange = [this, name, &l](rtl::TObject*) { Add(name + " change " + QString::number(l.ItemIndex())); };
    l.OnItemClick = [this, name](rtl::TObject*, ListBoxItem* item) { Add(name + " itemclick " + item->GetText()); };
    l.OnChangeCheck = [this, name](rtl::TObject* sender) {
        // The cast is unchecked: the sender of this event has to be the item, not the list box.
        auto* item = static_cast<ListBoxItem*>(sender);
        Add(name + " check " + item->GetText() + (item->IsChecked() ? " on" : " off"));
    };
}

void EventLog::Watch(TabControl& t, const QString& name) {
    Watch(static_cast<Control&>(t), name);
    // With no active tab the line ends in "none".
    t.OnChange = [this, name, &t](rtl::TObject*) { Add(name + " change " + (t.ActiveTab() ? t.ActiveTab()->GetText() : QString("none"))); };
}

void EventLog::Watch(Grid& g, const QString& name) {
    Watch(static_cast<Control&>(g), name);
    g.OnCellClick = [this, name](rtl::TObject*, Column* column, int row) {
        Add(QStringLiteral("%1 cellclick %2,%3").arg(name).arg(column->Index()).arg(row));
    };
    // This event brings no coordinates, so column and row are read from the grid as it fires.
    g.OnSelChanged = [this, name, &g](rtl::TObject*) { Add(QStringLiteral("%1 select %2,%3").arg(name).arg(g.Col()).arg(g.Selected())); };
    g.OnSetValue = [this, name](rtl::TObject*, int col, int row, const rtl::Variant& value) {
        // The value is filled in last, so a percent sign followed by a digit in it is not taken
        // for a placeholder.
        Add(QStringLiteral("%1 setvalue %2,%3 %4").arg(name).arg(col).arg(row).arg(rtl::VarToStr(value)));
    };
}

void Tap(Control& c, float x, float y) {
    Form* form = c.RootForm();
    // Computed once, so the release lands where the press did even if the press moved the control.
    // The control must already belong to a form.
    const PointF p = c.LocalToAbsolute({x, y});
    form->DispatchMouseDown(MouseButton::Left, ssLeft, p.x, p.y);
    // The shift state is 0 because the left button is no longer held at the release.
    form->DispatchMouseUp(MouseButton::Left, 0, p.x, p.y);
}

void Tap(Control& c) { Tap(c, c.Width() / 2, c.Height() / 2); }

void Type(Form& form, const QString& text) {
    for (QChar ch : text) {
        const QChar upper = ch.toUpper();
        // Both cases of a letter share the capital's code, so 'a' and 'A' give 65 and '7' gives
        // 55. Other characters, such as a full stop, travel with key 0 and only their character;
        // space gets its own code below.
        int key = (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) || ch.isDigit() ? upper.unicode() : 0;
        if (ch == QLatin1Char(' ')) key = vk::Space;
        QChar c = ch;
        form.DispatchKeyDown(key, c, ch.isUpper() ? ShiftState(ssShift) : ShiftState(0));
        // The key-up carries the character but no key code, and both variables are set afresh in
        // case key-down changed them.
        key = 0;
        c = ch;
        form.DispatchKeyUp(key, c, 0);
    }
}

void Press(Form& form, int key, unsigned shift) {
    // A copy, restored before the key-up, so both calls get the same key whatever key-down does to
    // it. The character stays null, which makes this the call for keys that type nothing.
    int k = key;
    QChar none;
    form.DispatchKeyDown(k, none, shift);
    k = key;
    none = QChar();
    form.DispatchKeyUp(k, none, shift);
}

}  // namespace uitest
