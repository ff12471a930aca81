/*
 * Builds one form with a sample of the standard controls, whose places, texts and states are all
 * fixed in code, so a picture or a probe by region finds the same content on each run. The
 * constructor does the whole job: it lays out two columns by coordinates, the left from x 20 to
 * 364 and the right from 404 to 748, through a helper that creates, bounds and parents a control.
 * Children of containers are made next to their container and parented to it. Where a setting
 * depends on content, such as a selected item or a scroll position, the content is added first. A
 * small bitmap painter supplies the pictures for the grid and the image.
 */
#include "tests/platform/ui/support/ControlsForm.h"

#include "platform/rtl/DateTime.h"
#include "platform/ui/Canvas.h"

using namespace ui;

namespace uitest {

Bitmap SampleBitmap(int w, int h, TAlphaColor top, TAlphaColor bottom) {
    Bitmap b(w, h);
    Canvas& c = b.GetCanvas();
    // Row y gets the weight y / h, so the first row is exactly `top` and the last stops just short
    // of `bottom`: with h = 20 it is blended at 19/20 = 0.95. A height of zero skips the loop, and
    // with it the division.
    for (int y = 0; y < h; ++y)
        c.FillRect({0, float(y), float(w), float(y + 1)}, 0, 0, 0, 1, Brush::Solid(BlendColor(top, bottom, float(y) / float(h))));
    // Drawn after the rows, since they would paint over the diagonal.
    Stroke s = Stroke::Solid(Colors::White, 4);
    c.DrawLine({0, 0}, {float(w), float(h)}, 1, s);
    return b;
}

namespace {

// Creates a T for the form, with bounds in the coordinates of `parent`. The form and the parent
// are separate arguments because a control may sit inside another control of the same form.
template <class T>
T* Place(Form& form, Control* parent, float x, float y, float w, float h) {
    auto* c = new T(&form);
    c->SetBounds(x, y, w, h);
    c->SetParent(parent);
    return c;
}

}  // namespace

// The control pointers in the struct have no initial values, so each one must be assigned here
// before a test reads it.
ControlsForm::ControlsForm() {
    form.SetCaption("Standard controls");
    form.SetFill(0xFFF2F2F7);
    // The matching EndUpdate is at the end of the constructor; leaving early between the two would
    // keep the form in its updating state.
    form.BeginUpdate();
    Control* f = &form;

    title = Place<Label>(form, f, 20, 14, 728, 34);
    title->SetFont({QString(), 22, FontBold});
    title->SetText("Standard controls");

    // --- left column
    save = Place<Button>(form, f, 20, 60, 100, 32);
    save->SetText("Save");
    disabledButton = Place<Button>(form, f, 130, 60, 100, 32);
    disabledButton->SetText("Disabled");
    disabledButton->SetEnabled(false);
    speed = Place<SpeedButton>(form, f, 240, 60, 124, 32);
    speed->SetText("Speed button");

    edit = Place<Edit>(form, f, 20, 104, 344, 32);
    edit->SetFontSize(16);
    edit->SetText("Boiler room 2");
    search = Place<Edit>(form, f, 20, 144, 344, 32);
    search->SetTextPrompt("Search the Catalog");
    (new SearchEditButton(&form))->SetParent(search);
    password = Place<Edit>(form, f, 20, 184, 164, 32);
    password->SetPassword(true);
    password->SetText("secret");
    area = Place<Edit>(form, f, 200, 184, 164, 32);
    area->SetText("Area 1");
    (new ClearEditButton(&form))->SetParent(area);

    number = Place<NumberBox>(form, f, 20, 224, 164, 32);
    // Type and maximum come before the value, so 12.5 arrives at a box that already takes
    // fractions and allows up to 1000.
    number->SetValueType(NumValueType::Float);
    number->SetMax(1000);
    number->SetValue(12.5);
    comboEdit = Place<ComboEdit>(form, f, 200, 224, 164, 32);
    comboEdit->Items().Assign({"Attic", "Basement", "Kitchen"});
    comboEdit->SetText("Attic");

    combo = Place<ComboBox>(form, f, 20, 264, 164, 32);
    combo->Items().Assign({"Manual Entry", "Office hours", "Around the clock"});
    // The items must be there before one can be selected; counted from zero, this is "Office
    // hours".
    combo->SetItemIndex(1);
    date = Place<DateEdit>(form, f, 200, 264, 164, 32);
    // A constant date, like the constant time below, keeps a screenshot from changing with the day
    // it is taken.
    date->SetDateTime(rtl::EncodeDate(2024, 3, 14));

    time = Place<TimeEdit>(form, f, 20, 304, 164, 32);
    time->SetDateTime(rtl::EncodeTime(14, 30, 0, 0));
    switchOn = Place<Switch>(form, f, 200, 305, 54, 30);
    switchOn->SetIsChecked(true);
    // No state is set here: this switch shows the one it is created with, as the counterpart of
    // the one switched on.
    switchOff = Place<Switch>(form, f, 270, 305, 54, 30);

    checked = Place<CheckBox>(form, f, 20, 344, 160, 30);
    checked->SetText("Installed");
    checked->SetIsChecked(true);
    disabledCheck = Place<CheckBox>(form, f, 200, 344, 160, 30);
    disabledCheck->SetText("Inspected");
    disabledCheck->SetEnabled(false);

    memo = Place<Memo>(form, f, 20, 384, 344, 110);
    memo->SetWordWrap(true);
    memo->SetLines({"Start synchronization...", "User: auditor", "URL: https://example.org/kve",
                    "Getting Catalog Items: 1200 of 4000 items read, the rest follows"});

    // Six items of 40 make 240 in a box 180 high, so the list has more than it can show at once.
    // The checked item (2, "Kitchen") and the selected one (1, "Boiler room") differ, which keeps
    // the two states apart in a picture.
    list = Place<ListBox>(form, f, 20, 506, 344, 180);
    list->SetShowCheckboxes(true);
    list->SetAlternatingRowBackground(true);
    list->SetItemHeight(40);
    for (const char* text : {"Basement", "Boiler room", "Kitchen", "Office 1", "Office 2", "Roof"}) list->Add(text);
    list->ItemByIndex(2)->SetIsChecked(true);
    list->SetItemIndex(1);

    grid = Place<StringGrid>(form, f, 20, 698, 344, 170);
    // The only picture in the list, so its index is 0; the glyph column's cells refer to it by
    // that number.
    images.Add(SampleBitmap(20, 20, 0xFF2E7D32, 0xFF81C784));
    grid->SetImages(&images);
    grid->SetAlternatingRowBackground(true);
    // The order of the AddColumn calls gives the column numbers used by SetCells below: 0 check, 1
    // quantity, 2 name, 3 glyph.
    grid->AddColumn(new CheckColumn);
    auto* qty = new FloatColumn;
    qty->SetHeader("Qty");
    qty->SetWidth(70);
    qty->SetDecimalDigits(1);
    grid->AddColumn(qty);
    auto* name = new StringColumn;
    name->SetHeader("Name");
    name->SetWidth(180);
    grid->AddColumn(name);
    auto* glyph = new GlyphColumn;
    glyph->SetHeader("Img");
    grid->AddColumn(glyph);
    const char* names[] = {"Lamp T8", "Ballast", "Motor 5 hp", "Boiler", "Thermostat", "Fan", "Pump", "Chiller"};
    // The row count must match the eight names, as the loop reads one name per row.
    grid->SetRowCount(8);
    for (int r = 0; r < 8; ++r) {
        // Rows 0, 3 and 6 are checked. Quantities run from 1 in row 0 through 3.5 in row 1 to 18.5
        // in row 7, and odd rows carry picture 0 while even rows have an empty glyph cell.
        grid->SetCells(0, r, r % 3 == 0 ? "True" : "False");
        grid->SetCells(1, r, QString::number(r * 2.5 + 1));
        grid->SetCells(2, r, names[r]);
        grid->SetCells(3, r, r % 2 ? "0" : "");
    }
    // The name column of the third row, "Motor 5 hp".
    grid->SelectCell(2, 2);

    image = Place<Image>(form, f, 20, 880, 100, 100);
    image->SetBitmap(SampleBitmap(60, 40, 0xFF1565C0, 0xFF90CAF9));

    glowGlyph = Place<Text>(form, f, 140, 880, 100, 100);
    glowGlyph->SetFont({IconFontFamily(), 60, 0});
    glowGlyph->SetColor(0xFF009900);
    glowGlyph->SetText("C");
    glow = new GlowEffect(&form);
    glow->SetGlowColor(0xFF009900);
    glow->SetSoftness(9);
    glow->SetOpacity(1);
    // An effect applies to the control it is parented to, so the glyph needs no call of its own.
    glow->SetParent(glowGlyph);

    innerGlowGlyph = Place<Text>(form, f, 260, 880, 100, 100);
    innerGlowGlyph->SetFont({IconFontFamily(), 60, 0});
    innerGlowGlyph->SetColor(0xFFA9A9A9);
    innerGlowGlyph->SetText("C");
    innerGlow = new InnerGlowEffect(&form);
    innerGlow->SetSoftness(9);
    innerGlow->SetOpacity(1);
    innerGlow->SetParent(innerGlowGlyph);

    // --- right column
    tabs = Place<TabControl>(form, f, 404, 60, 344, 200);
    for (const char* caption : {"Items", "Costs", "Report"}) {
        TabItem* tab = tabs->Add(caption);
        auto* page = new Label(&form);
        page->SetAlign(AlignLayout::Client);
        page->SetMargins(Bounds(12));
        page->SetWordWrap(true);
        page->SetVertTextAlign(TextAlign::Leading);
        page->SetText(QStringLiteral("The %1 tab's page.").arg(caption));
        page->SetParent(tab);
    }
    // Only the first tab gets a white background. It is added after the page's label and would be
    // drawn over it, hence SendToBack.
    auto* pageBack = new Rectangle(&form);
    pageBack->SetAlign(AlignLayout::Contents);
    pageBack->SetFillColor(Colors::White);
    pageBack->SetStrokeKind(BrushKind::None);
    pageBack->SetParent(tabs->Tabs(0));
    pageBack->SendToBack();

    callout = Place<CalloutPanel>(form, f, 404, 272, 344, 120);
    callout->SetCalloutOffset(40);
    callout->SetPadding(Bounds(12));
    auto* calloutText = new Label(&form);
    calloutText->SetAlign(AlignLayout::Client);
    calloutText->SetWordWrap(true);
    calloutText->SetText("A callout panel points at the control it is about.");
    calloutText->SetParent(callout);

    vertBox = Place<VertScrollBox>(form, f, 404, 404, 164, 200);
    const TAlphaColor stripes[] = {0xFFEF9A9A, 0xFFFFCC80, 0xFFFFF59D, 0xFFA5D6A7, 0xFF80DEEA, 0xFF9FA8DA, 0xFFCE93D8, 0xFFBCAAA4};
    // Eight stripes of 40 make 320 in a box 200 high, which leaves 120 to scroll. Each starting y,
    // from 0 to 280, equals the place that top alignment gives the stripe.
    for (int i = 0; i < 8; ++i) {
        auto* r = new Rectangle(&form);
        r->SetFillColor(stripes[i]);
        r->SetStrokeKind(BrushKind::None);
        r->SetAlign(AlignLayout::Top);
        r->SetHeight(40);
        r->SetPosition({0, float(i) * 40});
        r->SetParent(vertBox);
    }
    // Set after the stripes, when there is something to scroll over. An offset of 60 is halfway
    // down the range and cuts through the middle of the second stripe, which spans 40 to 80.
    vertBox->SetViewportPosition({0, 60});

    horzBox = Place<HorzScrollBox>(form, f, 584, 404, 164, 200);
    // Six blocks of 80 make 480 in a box 164 wide. The colours are taken from the end of the
    // array, from stripes[7] down to stripes[2], so changing the array's length affects this loop
    // too.
    for (int i = 0; i < 6; ++i) {
        auto* r = new Rectangle(&form);
        r->SetFillColor(stripes[7 - i]);
        r->SetStrokeKind(BrushKind::None);
        r->SetBounds(float(i) * 80, 0, 80, 200);
        r->SetParent(horzBox);
        auto* label = new Label(&form);
        label->SetAlign(AlignLayout::Client);
        label->SetTextAlign(TextAlign::Center);
        label->SetText(QString::number(i + 1));
        label->SetParent(r);
    }

    rectangle = Place<Rectangle>(form, f, 404, 616, 164, 80);
    rectangle->SetFillColor(0xFFFFF7CC);
    rectangle->SetStroke(Stroke::Solid(0xFF287D25, 2));
    rectangle->SetXRadius(10);
    rectangle->SetYRadius(10);
    layout = Place<Layout>(form, f, 584, 616, 164, 80);
    auto* inLayout = new Label(&form);
    inLayout->SetAlign(AlignLayout::Client);
    inLayout->SetTextAlign(TextAlign::Center);
    inLayout->SetText("In a layout");
    inLayout->SetParent(layout);

    paragraph = Place<Label>(form, f, 404, 708, 344, 70);
    paragraph->SetWordWrap(true);
    paragraph->SetVertTextAlign(TextAlign::Leading);
    paragraph->SetText("A label wraps its text in its width; the controls above show their focus, their disabled state "
                       "and their values.");

    form.EndUpdate();
    // Focus comes last, once the edit is parented and the update has ended.
    edit->SetFocus();
}

}  // namespace uitest
