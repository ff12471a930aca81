#pragma once
// The service-mode pop-up of the account screens: over a half-transparent grey layer
// it asks for the service-mode access code, warns that all current data will be lost
// and takes a new service URL, user name and password, which it hands back in its DTO
// with wantChange set. The access code is a setting kept in the secure store (default
// "plov"); it is compared exactly and never logged. No screen opens the pop-up yet.

#include "platform/rtl/Object.h"
#include "platform/ui/Shapes.h"

#include <memory>

class TKelvaneButton;
namespace ui {
class Edit;
class TabControl;
class TabItem;
class Text;
}  // namespace ui

// The service-mode access code setting.
QString ServiceModeAccessCode();
void SetServiceModeAccessCode(const QString& code);

struct TSubControllerAccountDTO {
    QString url;
    QString user;
    QString password;
    bool wantChange = false;
};

class TSubViewFrmAccount : public ui::Rectangle {
public:
    explicit TSubViewFrmAccount(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmAccount"); }

    ui::Text* lblTitle = nullptr;
    ui::TabControl* tcFlow = nullptr;
    ui::TabItem* tiPassword = nullptr;
    ui::TabItem* tiWarning = nullptr;
    ui::TabItem* tiData = nullptr;
    ui::Text* lblMessage = nullptr;
    ui::Edit* edtServicePassword = nullptr;
    ui::Text* lblWarning = nullptr;
    ui::Edit* edtServiceURL = nullptr;
    ui::Edit* edtUserName = nullptr;
    ui::Edit* edtPassword = nullptr;
    ui::Text* lblPasswordInvalid = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
};

class TSubControllerAccount : public rtl::TObject {
public:
    TSubControllerAccount();
    ~TSubControllerAccount() override;

    // Lays the grey layer over `parent` and the frame on it at 90 % of its size, on the
    // access-code page, with the DTO's URL and user name filled in.
    void Present(ui::Control* parent);
    // The done button's action at the current step.
    void Done();
    // Cancel, or a tap on the grey layer.
    void Cancel();

    ui::TNotifyEvent OnClose;
    int stageIndex = 0;
    std::unique_ptr<TSubControllerAccountDTO> dto;
    ui::Rectangle* background = nullptr;
    TSubViewFrmAccount* view = nullptr;

private:
    void Close(bool wantChange);
};
