#pragma once
// A picture that offers a list of texts on a press: with UseListPicker set and the
// platform's picker service present, a left press shows the platform's list picker
// with the items (the current index, DropDownCount rows visible) and the next press
// hides it. Without a picker service (the desktop has none) the press only reaches
// the picture.

#include "platform/ui/Image.h"

#include <QStringList>
#include <memory>

// The platform's list picker as the viewer uses it.
class TListPicker {
public:
    virtual ~TListPicker() = default;
    virtual void SetValues(const QStringList& values) = 0;
    virtual void SetItemIndex(int index) = 0;
    virtual void SetCountVisibleItems(int count) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// The platform's picker service; none unless the platform installs one.
class IPickerService {
public:
    virtual ~IPickerService() = default;
    virtual std::unique_ptr<TListPicker> CreateListPicker() = 0;
};
IPickerService* PickerService();
// Installs the service (null: none); the caller keeps it alive while it is installed.
void SetPickerService(IPickerService* service);

class TKelvaneImageViewer : public ui::Image {
public:
    static constexpr int DefaultDropDownCount = 8;

    // Creates the list picker when the platform offers a picker service.
    explicit TKelvaneImageViewer(ui::Component* owner = nullptr);
    ~TKelvaneImageViewer() override;
    QString ClassName() const override { return QStringLiteral("TKelvaneImageViewer"); }

    bool UseListPicker() const { return FUseListPicker; }
    void SetUseListPicker(bool on) { FUseListPicker = on; }
    const QStringList& Items() const { return FItems; }
    void SetItems(const QStringList& items) { FItems = items; }
    int ItemIndex() const { return FItemIndex; }
    // Passed on to the picker as well.
    void SetItemIndex(int index);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int count) { FDropDownCount = count; }
    bool DroppedDown() const { return FDroppedDown; }

    void MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;

private:
    std::unique_ptr<TListPicker> FListPicker;
    bool FDroppedDown = false;
    bool FUseListPicker = false;
    QStringList FItems;
    int FItemIndex = -1;
    int FDropDownCount = DefaultDropDownCount;
};
