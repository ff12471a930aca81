// The image viewer's list picker, with a picker service standing in for the
// platform's: a left press shows the items with the index and the visible rows, the
// next press hides it; no items, another button, the switch off or no picker
// service leave the picker alone.

#include "controls/common/ImageViewer.h"

#include "platform/ui/Form.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Every call on the picker becomes one line of text in a list that the fake service owns, so a
// test compares a whole sequence of calls, order included. The fixture registers that service
// globally, and the viewer obtains its PickerLog through CreateListPicker. Mouse presses go
// through the form's dispatch, as real input would.
struct PickerLog : TListPicker {
    QStringList& log;
    explicit PickerLog(QStringList& l) : log(l) {}
    void SetValues(const QStringList& values) override { log << "values " + values.join(','); }
    void SetItemIndex(int index) override { log << QStringLiteral("index %1").arg(index); }
    void SetCountVisibleItems(int count) override { log << QStringLiteral("rows %1").arg(count); }
    void Show() override { log << "show"; }
    void Hide() override { log << "hide"; }
};

struct FakePickerService : IPickerService {
    QStringList log;
    std::unique_ptr<TListPicker> CreateListPicker() override { return std::make_unique<PickerLog>(log); }
};

struct ImageViewer : ::testing::Test {
    // Declared before the form and so destroyed after it: a picker still held by the form's viewer
    // refers to this log.
    FakePickerService service;
    Form form;
    ImageViewer() { SetPickerService(&service); }
    // The registered pointer must not outlive the member it points to.
    ~ImageViewer() override { SetPickerService(nullptr); }
    TKelvaneImageViewer* Make() {
        auto* viewer = new TKelvaneImageViewer(&form);
        viewer->SetBounds(10, 10, 200, 100);
        viewer->SetParent(&form);
        return viewer;
    }
    void Press(MouseButton button = MouseButton::Left) {
        // The point lies inside the viewer, which covers 10 to 210 across and 10 to 110 down.
        form.DispatchMouseDown(button, 0, 50, 50);
        form.DispatchMouseUp(button, 0, 50, 50);
    }
};

TEST_F(ImageViewer, ALeftPressOpensAndClosesTheListPicker) {
    TKelvaneImageViewer* viewer = Make();
    viewer->SetItems({"Before", "After"});
    viewer->SetItemIndex(1);
    // The index reaches the picker at once, while SetItems sends nothing until the list opens.
    EXPECT_EQ(service.log, QStringList({"index 1"}));
    service.log.clear();
    Press();  // the switch is off
    EXPECT_TRUE(service.log.isEmpty());
    viewer->SetUseListPicker(true);
    Press(MouseButton::Right);
    EXPECT_TRUE(service.log.isEmpty());
    Press();
    EXPECT_TRUE(viewer->DroppedDown());
    // Opening sends the index again, and the rows are 8 although the test sets no count.
    EXPECT_EQ(service.log, QStringList({"values Before,After", "index 1", "rows 8", "show"}));
    service.log.clear();
    Press();
    EXPECT_FALSE(viewer->DroppedDown());
    EXPECT_EQ(service.log, QStringList({"hide"}));

    service.log.clear();
    viewer->SetItems({});
    Press();
    EXPECT_FALSE(viewer->DroppedDown());
    EXPECT_TRUE(service.log.isEmpty());
}

TEST_F(ImageViewer, WithoutAPickerServiceAPressOnlyReachesThePicture) {
    // Undoes the registration made by the fixture's constructor.
    SetPickerService(nullptr);
    TKelvaneImageViewer* viewer = Make();
    viewer->SetUseListPicker(true);
    viewer->SetItems({"One"});
    int presses = 0;
    viewer->OnMouseDown = [&](rtl::TObject*, MouseButton, ShiftState, float, float) { ++presses; };
    Press();
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(viewer->DroppedDown());
    EXPECT_TRUE(service.log.isEmpty());
}

}  // namespace
