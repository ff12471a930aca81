#pragma once
// The documents screen (Attachments): the signable documents of the open project file
// under a search header that narrows them by name. A row's "View" opens a PDF in the
// PDF pop-up (the pop-up the case pop-ups registry makes for PDF documents; none
// until one is registered) and any other document in the image document pop-up;
// "Remove" asks, then deletes the document's page files and its entry; "Send
// Multiple..." opens the multiple e-mail pop-up. Every pop-up closes into a reload of
// the list from the file; leaving writes the screen's reading back into the file.
//
// A document some of whose page files are not on the device (or whose page names are
// refused) is not removed: the message is shown for each such page, no file is
// deleted and the entry stays.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/ItemLookup.h"
#include "screens/documents/DocumentEmail.h"

#include <memory>

class TKelvaneButton;
class TKOApplication;
class TNavigationHeader;
class TSearchHeader;
class TSignableDocument;
class TSignableDocuments;
namespace listview {
class TKOListView;
class TKOListViewItem;
class TKOListItemSimpleControl;
}  // namespace listview
namespace ui {
class Label;
class Layout;
class Timer;
}  // namespace ui

class TAttachments;

class TControllerAttachments : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kDeleteQuestion = "Do you want to delete the document?";
    static constexpr const char* kNotDownloaded = "This document is not currently downloaded to TAVO, it cannot be removed...";
    static constexpr int kTimerMs = 10;
    static constexpr const char* kDocumentsUnreadable =
        "The signed documents of this project cannot be read on this device. They are left as they are; the "
        "program's operator can correct them on the server.";

    TControllerAttachments(TKOApplication& application, TAttachments& view);
    ~TControllerAttachments() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    // The signable documents into the file; the program's end saves them too (a leave
    // leaves the save to the screen below).
    bool StoreLeave(bool quitting) override;
    bool CanLeaveView() override { return true; }

    // Reads the file's documents again and fills the list.
    void Reload();
    void FillList();
    void UpdateCounts();
    void DoOnButtonClick(listview::TKOListViewItem* item, listview::TKOListItemSimpleControl* object);
    void ViewDocument(TSignableDocument* document);
    // Removes the document (the confirmation answered Yes).
    void RemoveDocument(TSignableDocument* document);
    void SendMultiple();
    // A pop-up reported its closing: freed on the close timer's tick, then the list is
    // read again.
    void PopupClosed();

    TItemLookup itemLookup;
    std::unique_ptr<rtl::TObject> tempSubController;
    std::unique_ptr<ui::Timer> deferredCloseTimer;
    std::unique_ptr<TSignableDocuments> signableDocuments;
    std::unique_ptr<ui::Timer> deferredUpdateTimer;
    // The e-mail pop-ups' jobs (tests point them at the fake server).
    documentemail::TDocumentEmailConnection emailConnection;

private:
    void FeedLookup();

    TKOApplication& application;
    TAttachments& view;
    // The file's text could be read: leaving writes the reading back.
    bool documentsRead = false;
    // Counts the readings of the file's documents: a confirmation answered after the
    // list was read again leaves the document alone.
    int listGeneration = 0;
};

class TAttachments : public TScreenFrame {
public:
    TAttachments(ui::Component* owner, TKOApplication& application);
    ~TAttachments() override;
    QString ClassName() const override { return QStringLiteral("TAttachments"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerAttachments& AttachmentsController() const { return *controller; }
    void ProgramClosing() override;

    TNavigationHeader* NavigationHeader1 = nullptr;
    TSearchHeader* TSearchHeader1 = nullptr;
    ui::Layout* layActions = nullptr;
    TKelvaneButton* btnSendMultiple = nullptr;
    ui::Label* lblNoSchedules = nullptr;
    listview::TKOListView* KOListView1 = nullptr;

private:
    std::unique_ptr<TControllerAttachments> controller;
};

TScreenFactory AttachmentsScreen(TKOApplication& application);
