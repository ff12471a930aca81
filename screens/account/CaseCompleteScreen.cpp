/*
 * Builds the confirmation panel for the current project file and carries out the answer. The frame
 * creates its controls and then its controller; PrepareView wires the buttons, and AfterEnterView
 * fills in the client's data and has the frame refit its layout. Both buttons leave by the same
 * way back, and only the confirming one changes the file.
 */
#include "screens/account/CaseCompleteScreen.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/log/Version.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "screens/account/ScreenParts.h"
#include "screens/frames/ToolHeaderSimple.h"
#include "casefile/FileStates.h"

using namespace accountscreens;

TControllerCaseComplete::TControllerCaseComplete(TKOApplication& application, TCaseComplete& view)
    : application(application), view(view) {}

TControllerCaseComplete::~TControllerCaseComplete() = default;

void TControllerCaseComplete::PrepareView() {
    // BeforeEnterView dereferences this header part without a check, so PrepareView has to run
    // before the screen is first entered.
    cpToolHeaderSimple = std::make_unique<TControllerPartToolHeaderSimple>(*view.ToolHeaderSimple1);
    view.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    view.btnConfirm->OnClick = [this](rtl::TObject*) { MarkAsDone(); };
    view.btnConfirm->SetText(QStringLiteral("Mark Project as Done"));
    view.lblQuestion1->SetText(QStringLiteral("Do you want to mark the Project"));
}

void TControllerCaseComplete::BeforeEnterView() { cpToolHeaderSimple->Initialize(); }

// Skips empty address parts instead of leaving gaps. With street "12 Elm St", no suite, city
// "Salem" and no zip, the result is "12 Elm St", "Salem", then the phone line if there is one, two
// blank lines and the file ID. A null file and a file without client info both give an empty list.
QStringList TControllerCaseComplete::DetailLines(const TIBF_File* file) {
    QStringList lines;
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    if (!client) return lines;
    if (!client->StreetAddress1().isEmpty()) lines << client->StreetAddress1();
    if (!client->SuiteOrUnit().isEmpty()) lines << client->SuiteOrUnit();
    const QString city = client->City(), zip = client->Zip();
    if (!city.isEmpty() && !zip.isEmpty()) lines << city + QStringLiteral(", ") + zip;
    else if (!city.isEmpty()) lines << city;
    else if (!zip.isEmpty()) lines << zip;
    if (!client->PhoneCell().isEmpty()) lines << QStringLiteral("Phone ") + client->PhoneCell();
    // Two blank lines set the file ID apart from the address. They are added even when all address
    // fields are empty, so a file with client info yields at least three lines.
    lines << QString() << QString() << file->FileID();
    return lines;
}

void TControllerCaseComplete::AfterEnterView() {
    TIBF_File* file = application.CurrentFile();
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    view.lblTitle->SetText(client ? client->Company() : QString());
    // Clearing comes before the client check, so that a file without client info doesn't show the
    // lines of the file viewed before.
    view.memDetails->Clear();
    if (client) view.memDetails->SetLines(DetailLines(file));
    // Must follow the memo's new lines, since the layout is measured from their height.
    view.FitDetails();
    view.lblIssues->SetColor(0xFFFFFFFF);
    view.lblIssues->SetText(QStringLiteral("No issues can be found. You are in the clear."));
}

void TControllerCaseComplete::MarkAsDone() {
    // Without a current file nothing is marked, yet the screen still goes back.
    if (TIBF_File* file = application.CurrentFile()) MarkFileAsDone(file);
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

void TControllerCaseComplete::Cancel() {
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

TCaseComplete::TCaseComplete(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("CaseComplete"));
    ToolHeaderSimple1 = new TToolHeaderSimple(this);
    ToolHeaderSimple1->SetParent(this);
    auto* area = new ui::Rectangle(this);
    area->SetAlign(ui::AlignLayout::Client);
    area->SetFillColor(0xFF3C3C3C);
    area->SetStrokeKind(ui::BrushKind::None);
    area->SetParent(this);

    panel = new ui::Rectangle(this);
    panel->SetName(QStringLiteral("rectPanel"));
    panel->SetBounds(84, 60, 600, 470);
    panel->SetFillColor(0xFFFFFFFF);
    panel->SetStrokeKind(ui::BrushKind::None);
    panel->SetXRadius(8);
    panel->SetYRadius(8);
    panel->SetParent(area);
    // Positions from here on are relative to the parent: the panel for the question, details and
    // buttons, the grey area for the issue texts.
    lblQuestion1 = MakeText(this, panel, QStringLiteral("lblQuestion1"), 20, 20, 560, 30, 18, 0xFF222222, QString(),
                            ui::TextAlign::Center);
    lblTitle = MakeText(this, panel, QStringLiteral("lblTitle"), 20, 56, 560, 36, 22, 0xFF1F5E1D, QString(), ui::TextAlign::Center);
    memDetails = MakeMemo(this, panel, QStringLiteral("memDetails"), 40, 100, 520, 220, 16);
    lblQuestion2 = MakeText(this, panel, QStringLiteral("lblQuestion2"), 20, 330, 560, 30, 18, 0xFF222222,
                            QStringLiteral("as done and ready for synchronization?"), ui::TextAlign::Center);
    btnCancel = MakeButton(this, panel, QStringLiteral("btnCancel"), 40, 390, 240, 52, QStringLiteral("Cancel"), 0xFFBF4343);
    btnConfirm = MakeButton(this, panel, QStringLiteral("btnConfirm"), 320, 390, 240, 52, QString(), 0xFF2CAB13);
    lblIssuesHeading = MakeText(this, area, QStringLiteral("lblIssuesHeading"), 84, 560, 600, 30, 18, 0xFFFFFFFF,
                                QStringLiteral("Possible Issues:"));
    lblIssues = MakeText(this, area, QStringLiteral("lblIssues"), 84, 596, 600, 120, 18, 0xFFFFFFFF, QString());
    // Starts the text at the top of its 120-high box, right under the heading.
    lblIssues->SetVertTextAlign(ui::TextAlign::Leading);
    lblBuildNumber = MakeText(this, area, QStringLiteral("lblBuildNumber"), 468, 960, 290, 24, 12, 0xFFDDDDDD, GetBuildText(),
                              ui::TextAlign::Trailing);
    // Comes last because the controller keeps a reference to this frame and later reaches its
    // controls through it.
    controller = std::make_unique<TControllerCaseComplete>(application, *this);
}

TCaseComplete::~TCaseComplete() = default;

void TCaseComplete::FitDetails() {
    // The memo as tall as its lines (at least kMinDetailsHeight, at most the designed
    // kMaxDetailsHeight, beyond which it scrolls); what is below it follows with the
    // designed gaps: the second question, the buttons, the panel's end, the issues.
    const float content = memDetails->ContentBounds().Height();
    memDetails->SetHeight(std::clamp(content, kMinDetailsHeight, kMaxDetailsHeight));
    // Gives the y just under a control plus a gap, in that control's parent's coordinates. Each
    // call reads a position set by the step before, so the controls must be placed from top to
    // bottom.
    const auto below = [](const ui::Control* control, float gap) {
        return control->Position().y + control->Height() + gap;
    };
    lblQuestion2->SetPosition({lblQuestion2->Position().x, below(memDetails, 10)});
    const float buttons = below(lblQuestion2, 30);
    btnCancel->SetPosition({btnCancel->Position().x, buttons});
    btnConfirm->SetPosition({btnConfirm->Position().x, buttons});
    // The confirm button's position is relative to the panel, so the y below it is directly the
    // panel's height.
    panel->SetHeight(below(btnConfirm, 28));
    lblIssuesHeading->SetPosition({lblIssuesHeading->Position().x, below(panel, 30)});
    lblIssues->SetPosition({lblIssues->Position().x, below(lblIssuesHeading, 6)});
}

TScreenFactory CaseCompleteScreen(TKOApplication& application) {
    return FrameFactory<TCaseComplete>(application);
}
