/*
 * Shows the current file's documents as a searchable list and lets the user view, remove or e-mail
 * them. On entering, the controller reads the documents into `signableDocuments`, feeds them to
 * `itemLookup` and fills one row per filtered entry; leaving writes them back. The rows and the
 * lookup refer to the document objects by plain pointer, so both are rebuilt whenever the list is
 * read again, and `listGeneration` marks each reading. One pop-up at a time lives in
 * `tempSubController`, and two one-shot timers free it and reload the list after the call that
 * closed it has returned.
 */
#include "screens/documents/AttachmentsScreen.h"

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/meta/Value.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/DocumentPages.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/MultipleEmailPopup.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SearchHeader.h"

#include <QFile>
#include <QFileInfo>

using namespace listview;
using AttachmentNames = TKOMultiDetailAppearanceNames;

namespace {

// The buttons' round backgrounds are light grey; on a signed document's row, as grey
// as they are, they are white, so the buttons still read as buttons there.
constexpr ui::TAlphaColor kButtonBackground = 0xFFEEEEEE;
constexpr ui::TAlphaColor kSignedRowButtonBackground = 0xFFFFFFFF;

// Builds the data for one button of one row; the caller moves it into the row. An empty background
// glyph gives a button without the round backing, as the left one has.
std::unique_ptr<TKOActionButtonInstanceData> AttachmentButton(const QString& text, const QString& background,
                                                              const QString& foreground, bool onSignedRow) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = true;
    data->Text = text;
    data->BackgroundGlyph = background;
    data->BackgroundGlyphColor = onSignedRow ? kSignedRowButtonBackground : kButtonBackground;
    data->ForegroundGlyph = foreground;
    data->ForegroundGlyphColor = 0xFF000000;
    return data;
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

// ---- controller ---------------------------------------------------------------------------------

TControllerAttachments::TControllerAttachments(TKOApplication& application, TAttachments& view)
    : application(application), view(view) {}

TControllerAttachments::~TControllerAttachments() {
    // An open pop-up goes before the frame it lies on.
    tempSubController.reset();
}

// Wires the controls and builds the two timers, both switched off. It reads no documents: that
// happens on each entry, in BeforeEnterView.
void TControllerAttachments::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.lblTitle->SetText(QStringLiteral("Documents"));
    header.lblSubTitle->SetText(QString());
    header.btnRight->SetVisible(false);
    // Typing filters the documents already read and rebuilds the rows; the stored list isn't read
    // again for it.
    view.TSearchHeader1->OnChange = [this](rtl::TObject*) {
        itemLookup.Filter(view.TSearchHeader1->edtSearch->GetText());
        FillList();
    };

    // A pop-up reports its closing from within its own code, so freeing it right there would
    // destroy an object whose method is still running. The timer frees it in a later call, and
    // switches itself off first so that it fires once per request.
    deferredCloseTimer = std::make_unique<ui::Timer>();
    deferredCloseTimer->SetEnabled(false);
    deferredCloseTimer->SetInterval(kTimerMs);
    deferredCloseTimer->OnTimer = [this](rtl::TObject*) {
        deferredCloseTimer->SetEnabled(false);
        tempSubController.reset();
    };
    // Reloading frees the document objects, and an open document pop-up holds a pointer to one of
    // them. PopupClosed therefore starts the closing timer before this one; both use the same
    // interval.
    deferredUpdateTimer = std::make_unique<ui::Timer>();
    deferredUpdateTimer->SetEnabled(false);
    deferredUpdateTimer->SetInterval(kTimerMs);
    deferredUpdateTimer->OnTimer = [this](rtl::TObject*) {
        deferredUpdateTimer->SetEnabled(false);
        Reload();
    };
    // The search compares against this text, so documents are found by name and not by their pages
    // or signed state.
    itemLookup.SetOnItemLookupObjectToString([](rtl::TObject* object) {
        const auto* document = static_cast<const TSignableDocument*>(object);
        return document ? document->name : QString();
    });
    view.KOListView1->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoOnButtonClick(item, object);
    };
}

// Reads and feeds the lookup; the rows follow in AfterEnterView.
void TControllerAttachments::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    using B = TGenericListViewSetupButton;
    {
        // The three buttons enabled here are the ones FillList supplies data for, so a change to
        // one place needs the same change in the other.
        const TGenericListViewSetup setup(view.KOListView1, 0xFFFFFFFF, 0xFFFFF7CC,
                                          TGenericListViewSetupButtons{B::ActionButtonLeft, B::ActionButtonMiddleRight,
                                                                       B::ActionButtonRight},
                                          false, false);
    }
    signableDocuments = documentlist::Read(application.CurrentFile());
    documentsRead = signableDocuments != nullptr;
    // An empty list stands in when reading failed, which spares the other methods a null check.
    // `documentsRead` keeps the difference: it stops StoreLeave from writing this empty list over
    // the stored documents.
    if (!signableDocuments) signableDocuments = std::make_unique<TSignableDocuments>();
    ++listGeneration;
    FeedLookup();
    view.TSearchHeader1->edtSearch->SetText(QString());
}

void TControllerAttachments::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    FillList();
    view.btnSendMultiple->OnClick = [this](rtl::TObject*) { SendMultiple(); };
}

void TControllerAttachments::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

// The timers are stopped first, so neither a close nor a reload fires after the screen has been
// left. They are null if PrepareView hasn't run. The pop-up goes next, while the document it may
// point to still exists, and the list is written after that. Quitting also saves the anchor. The
// result is true in every case.
bool TControllerAttachments::StoreLeave(bool quitting) {
    if (deferredCloseTimer) deferredCloseTimer->SetEnabled(false);
    if (deferredUpdateTimer) deferredUpdateTimer->SetEnabled(false);
    tempSubController.reset();
    // Skipped when the stored list could not be read, as the list in memory is then just an empty
    // substitute.
    if (documentsRead && signableDocuments) documentlist::Write(application.CurrentFile(), *signableDocuments);
    if (quitting) application.SaveAnchor();
    return true;
}

// Drops the rows and the lookup's pointers but not `signableDocuments`, which stays until the next
// reading replaces it. With the lookup empty, a late button click finds no entry and does nothing.
void TControllerAttachments::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    itemLookup.Clear();
    view.KOListView1->ClearItems();
}

// Hands the lookup pointers into `signableDocuments`, so it must run after each change of that
// object. Null entries are skipped, which means a position in the lookup can differ from the
// position in the document list; RemoveDocument therefore searches by pointer.
void TControllerAttachments::FeedLookup() {
    std::vector<rtl::TObject*> objects;
    for (TSignableDocument* document : signableDocuments->documents)
        if (document) objects.push_back(document);
    itemLookup.SetItems(objects, false);
    // The search text the user typed stays applied.
    const QString filter = view.TSearchHeader1->edtSearch->GetText();
    if (!filter.isEmpty()) itemLookup.Filter(filter);
}

void TControllerAttachments::Reload() {
    // The old list is freed by this assignment while the lookup still points into it. Nothing may
    // use the lookup until FeedLookup below has replaced its entries.
    signableDocuments = documentlist::Read(application.CurrentFile());
    documentsRead = signableDocuments != nullptr;
    if (!signableDocuments) signableDocuments = std::make_unique<TSignableDocuments>();
    // A delete question still open from before now carries an older number, and its answer is
    // ignored.
    ++listGeneration;
    FeedLookup();
    FillList();
}

// ---- the list -----------------------------------------------------------------------------------

void TControllerAttachments::FillList() {
    // Run for each refill, so the count and the empty-list text match the rows that follow.
    UpdateCounts();
    TKOListView* list = view.KOListView1;
    list->BeginUpdate();
    // The selection is dropped before the rows are, so it doesn't refer to a row that no longer
    // exists.
    list->SetSelected(nullptr);
    list->ClearItems();
    // Adds exactly one row per filtered entry, in the same order. DoOnButtonClick depends on it:
    // it takes the row's index as the index into the filtered list, so skipping or sorting rows
    // here would make a button act on the wrong document.
    for (const TItemLookupEntry& entry : itemLookup.FilteredList()) {
        const auto* document = static_cast<const TSignableDocument*>(entry.object);
        TKOListViewItem* row = list->Items().Add();
        row->SetText(document->name);
        // A PDF gets one detail line, "Is PDF: True", and no signed state. Another document gets
        // two, for example "Is Signed: False" and "Is PDF: False".
        if (document->isPDF) {
            row->SetData(AttachmentNames::Detail1, meta::TValue(rtl::Format(QStringLiteral("Is PDF: %s"), {BoolText(true)})));
        } else {
            row->SetData(AttachmentNames::Detail1,
                         meta::TValue(rtl::Format(QStringLiteral("Is Signed: %s"), {BoolText(document->isSigned)})));
            row->SetData(AttachmentNames::Detail2, meta::TValue(rtl::Format(QStringLiteral("Is PDF: %s"), {BoolText(false)})));
        }
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        // A signed row has the same grey whether selected or not; an unsigned one goes from white
        // to green when selected.
        background->Color = document->isSigned ? 0xFFEEEEEE : 0xFFFFFFFF;
        background->SelectedColor = document->isSigned ? 0xFFEEEEEE : 0xFF009900;
        background->borderColor = 0xFF777777;
        background->borderSelectedColor = 0xFFEEEEEE;
        background->borderSides = ui::SideBottom;
        row->SetData(AttachmentNames::Background, std::move(background));
        const bool onSigned = document->isSigned;
        // Carries a glyph without a text. DoOnButtonClick has no branch for this button, so
        // pressing it does nothing there.
        row->SetData(AttachmentNames::ButtonLeft, AttachmentButton(QString(), QString(), QStringLiteral("W"), onSigned));
        row->SetData(AttachmentNames::ButtonMiddleRight,
                     AttachmentButton(QStringLiteral("View"), QStringLiteral("C"), QStringLiteral("r"), onSigned));
        row->SetData(AttachmentNames::ButtonRight,
                     AttachmentButton(QStringLiteral("Remove"), QStringLiteral("C"), QStringLiteral("$"), onSigned));
    }
    list->EndUpdate();
}

// Tells five cases apart. With 5 documents and no filter the header reads "5 documents"; with 2
// matches "Showing 2 of 5 documents"; with no match "Showing 0 of 5 documents", and the large
// label explains why the list is empty. The other two are no documents at all and an unreadable
// list.
void TControllerAttachments::UpdateCounts() {
    const int total = itemLookup.TotalCount();
    const int shown = itemLookup.FilterCount();
    TSearchHeader& search = *view.TSearchHeader1;
    view.lblNoSchedules->SetVisible(!(shown > 0 && total > 0));
    search.lblAdditionalCount->SetText(QString());
    // Tested first because a list that could not be read is also empty and would otherwise match
    // the next case.
    if (!documentsRead) {
        // Not "0 documents": the stored documents are there but do not read.
        search.lblCount->SetText(QStringLiteral("Documents cannot be read"));
        view.lblNoSchedules->SetVisible(true);
        view.lblNoSchedules->SetText(QString::fromLatin1(kDocumentsUnreadable));
    } else if (total == 0) {
        search.lblCount->SetText(QStringLiteral("0 documents"));
        view.lblNoSchedules->SetText(QStringLiteral("There are no documents in this Project yet.."));
    } else if (shown == total) {
        search.lblCount->SetText(rtl::Format(total == 1 ? QStringLiteral("%d document") : QStringLiteral("%d documents"), {total}));
    } else if (shown > 0) {
        search.lblCount->SetText(rtl::Format(QStringLiteral("Showing %d of %d documents"), {shown, total}));
    } else {
        view.lblNoSchedules->SetText(QStringLiteral("No dcouments match your criteria."));
        search.lblCount->SetText(rtl::Format(QStringLiteral("Showing %d of %d documents"), {0, total}));
    }
}

// ---- the row buttons and the pop-ups -------------------------------------------------------------

void TControllerAttachments::DoOnButtonClick(TKOListViewItem* item, TKOListItemSimpleControl* object) {
    if (!item || !object) return;
    const int index = item->Index();
    const TItemLookupEntries& entries = itemLookup.FilteredList();
    // The filtered list can have changed since the row was made, so the index is checked before it
    // is used.
    if (index < 0 || index >= int(entries.size())) return;
    auto* document = static_cast<TSignableDocument*>(entries[size_t(index)].object);
    const QString& name = object->Name();
    if (name == AttachmentNames::ButtonMiddleRight) {
        ViewDocument(document);
    } else if (name == AttachmentNames::ButtonRight) {
        // The answer may come after the list has been read again, when `document` points to a
        // freed object. Asked at generation 3 and answered at 4, a Yes is dropped without touching
        // the pointer.
        const int generation = listGeneration;
        ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbNo,
                                [this, document, generation](ui::TModalResult result) {
                                    // The list read since holds other objects.
                                    if (result == ui::mrYes && generation == listGeneration) RemoveDocument(document);
                                });
    }
}

// A PDF pop-up is given the file and the document's name, the other kind a pointer to the document
// itself. That pointer is why the list must not be replaced while the pop-up is open.
void TControllerAttachments::ViewDocument(TSignableDocument* document) {
    if (tempSubController || !document) return;  // one pop-up at a time
    if (document->isPDF) {
        std::unique_ptr<TCasePopup> popup = MakeCasePopup(TCasePopupKind::PDFDocument);
        if (!popup) return;  // no PDF pop-up in this build
        popup->request.kind = TCasePopupKind::PDFDocument;
        popup->request.file = application.CurrentFile();
        popup->request.documentName = document->name;
        popup->request.isNewDocument = false;
        popup->OnClose = [this](rtl::TObject*) { PopupClosed(); };
        // `popup` is empty after the move, so the reference is taken before it. The member is set
        // before Present, so the pop-up is already registered as open while it builds itself.
        TCasePopup& shown = *popup;
        tempSubController = std::move(popup);
        shown.Present(&view);
        return;
    }
    // Owned by the controller from the move below on, in the same way as the PDF pop-up.
    auto popup = std::make_unique<TSubControllerDocument>();
    popup->dto->document = document;
    popup->dto->isNewDocument = false;
    popup->SetOnClose([this](rtl::TObject*) { PopupClosed(); });
    TSubControllerDocument& shown = *popup;
    tempSubController = std::move(popup);
    shown.Present(&view);
}

// Works in two passes: it first checks that every page file is present, and just then deletes
// files, entry and stored list. Giving up in the first pass leaves everything as it was.
void TControllerAttachments::RemoveDocument(TSignableDocument* document) {
    GetPhotoFolder();  // created when missing
    // Searches for the object itself, so it also finds the right entry while a search filter is
    // on. A document no longer in the list ends the call.
    const int index = signableDocuments->documents.IndexOf(document);
    if (index < 0) return;
    // Other documents have no page files to look for, so just their entry is removed.
    if (document->isStoredAsPhotos || document->isPDF) {
        QStringList files;
        int missing = 0;
        for (const QString& entry : document->pages) {
            QString path;
            // A page counts as missing when its entry gives no path or no file lies there. With
            // three pages and one of them missing, `files` holds two, `missing` is 1, and none of
            // the three is deleted. The user gets one message for each missing page.
            if (documentpages::PageFilePath(entry, path) && QFileInfo(path).isFile()) {
                files << path;
            } else {
                ++missing;
                ui::Dialogs::ShowMessage(QString::fromLatin1(kNotDownloaded));
            }
        }
        // Nothing goes while a page is not on the device: the entry keeps the pages
        // the server still holds.
        if (missing > 0) {
            LogMessage(ltInfo, QStringLiteral("Document %1 not removed: %2 page(s) not on the device").arg(document->name).arg(missing));
            return;
        }
        // A file that can't be deleted is logged and doesn't stop the removal; the entry goes all
        // the same.
        for (const QString& path : files)
            if (!QFile::remove(path)) LogMessage(ltExcept, QStringLiteral("Document page %1 could not be deleted").arg(path));
    }
    // `index` is still right, as nothing has changed the list since the search. The lookup and the
    // row keep referring to the removed entry until the reload below.
    signableDocuments->documents.Delete(index);
    TIBF_File* file = application.CurrentFile();
    documentlist::Write(file, *signableDocuments);
    // The list is written without the setter's change report: the hash update stamps
    // the file and marks it for upload.
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
    // The rows are rebuilt from the timer rather than here, because this runs in the answer to a
    // question raised by a click on one of those rows.
    deferredUpdateTimer->SetEnabled(true);
}

// Shares the pop-up slot with the two viewers, so it does nothing while one of them is open.
void TControllerAttachments::SendMultiple() {
    if (tempSubController) return;
    auto popup = std::make_unique<TSubControllerMultipleEmail>(application, emailConnection);
    popup->SetOnClose([this](rtl::TObject*) { PopupClosed(); });
    TSubControllerMultipleEmail& shown = *popup;
    tempSubController = std::move(popup);
    shown.Present(&view);
}

// Called by the pop-up while it is closing, so it does no more than start the timers. The reload
// follows for each kind of pop-up, whether or not it changed something, and shows what is stored
// by then.
void TControllerAttachments::PopupClosed() {
    deferredCloseTimer->SetEnabled(true);
    deferredUpdateTimer->SetEnabled(true);
}

// ---- frame --------------------------------------------------------------------------------------

TAttachments::TAttachments(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    // The tops given below (0, 100, 160, 220) follow the order of the bars from header to
    // empty-list text; the list takes the height that remains.
    SetName(QStringLiteral("Attachments"));
    SetSize(768, 1024);

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::MostTop);
    NavigationHeader1->SetBounds(0, 0, 768, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(this);

    TSearchHeader1 = new TSearchHeader(this);
    TSearchHeader1->SetAlign(ui::AlignLayout::Top);
    TSearchHeader1->SetBounds(0, 100, 768, TSearchHeader::kHeight);
    TSearchHeader1->SetParent(this);

    layActions = new ui::Layout(this);
    layActions->SetName(QStringLiteral("layActions"));
    layActions->SetAlign(ui::AlignLayout::Top);
    layActions->SetBounds(0, 160, 768, 32);
    layActions->SetMargins(ui::Bounds(16, 6, 16, 6));
    layActions->SetParent(this);
    btnSendMultiple = frames::AddButton(this, layActions, QStringLiteral("btnSendMultiple"), ui::AlignLayout::Right,
                                        QStringLiteral("Send Multiple..."), 14);
    btnSendMultiple->SetWidth(136);
    btnSendMultiple->SetHeight(32);
    btnSendMultiple->SetFontColor(0xFF287D25);
    btnSendMultiple->SetBackgroundColor(0xFF287D25);
    btnSendMultiple->SetShowBorder(true);
    btnSendMultiple->SetShowFill(false);

    lblNoSchedules = frames::AddLabel(this, this, QStringLiteral("lblNoSchedules"), ui::AlignLayout::Top, 14, 0xFF222222);
    lblNoSchedules->SetBounds(0, 220, 768, 56);
    lblNoSchedules->SetFontFamily(QStringLiteral("Arial"));
    lblNoSchedules->SetTextAlign(ui::TextAlign::Center);
    // A longer text (documents that cannot be read) wraps within the screen.
    lblNoSchedules->SetWordWrap(true);
    // On the 768-wide frame this leaves 768 - 40 - 40 = 688 for a line before it wraps.
    lblNoSchedules->SetMargins(ui::Bounds(40, 0, 40, 0));

    KOListView1 = new TKOListView(this);
    KOListView1->SetName(QStringLiteral("KOListView1"));
    KOListView1->SetAlign(ui::AlignLayout::Client);
    KOListView1->SetParent(this);

    // Made after the controls, since its methods use them through the frame's members. It keeps a
    // reference to this frame and so must not outlive it.
    controller = std::make_unique<TControllerAttachments>(application, *this);
}

TAttachments::~TAttachments() {
    // The pop-up's layer lies on this frame: it goes first.
    if (controller) controller->tempSubController.reset();
}

// Frees an open pop-up and stores nothing; writing the documents is StoreLeave's part.
void TAttachments::ProgramClosing() { controller->tempSubController.reset(); }

TScreenFactory AttachmentsScreen(TKOApplication& application) { return FrameFactory<TAttachments>(application); }
