/*
 * Builds the frame of the image document pop-up in code and runs it from opening to closing.
 * FillView loads the first page, reads the file's document list into currentDocuments and from
 * both decides the buttons, their captions and the starting tool. Paging goes through GoToPage,
 * which writes a drawn-on page before it loads the next. Done and Overwrite write the page shown,
 * put a copy of the document into currentDocuments and hand over to StoreAndClose. dto->document
 * stays the opener's object and must outlive the pop-up, while pageMissing describes the page now
 * in the paint box.
 */
#include "screens/documents/DocumentPopup.h"

#include "app/StyledButtons.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/ui/DesignText.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/documents/DocumentPages.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/frames/FrameParts.h"

using TTool = TImagePaintBox::TFunctionDraw;

namespace {

constexpr ui::TAlphaColor kDocumentTitleColor = 0xFF333333;
constexpr ui::TAlphaColor kDocumentExistsColor = 0xFFFF0000;

// A bar at `top` (Top-aligned bars keep the order of their positions).
ui::Layout* AddDocumentBar(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                           float height, float top = 0) {
    auto* bar = new ui::Layout(owner);
    bar->SetName(name);
    bar->SetBounds(0, top, parent->Width(), height);
    bar->SetAlign(align);
    bar->SetMargins(ui::Bounds(12, 4, 12, 4));
    bar->SetParent(parent);
    return bar;
}

TKelvaneButton* AddDocumentButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                  const QString& caption, ui::AlignLayout align, float width) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, align, caption, 16);
    button->SetWidth(width);
    button->SetMargins(ui::Bounds(4, 0, 4, 0));
    return button;
}

// A tool tile: a rectangle of 50 by 73 with a glyph of the icon font and a caption.
ui::Rectangle* AddToolTile(ui::Component* owner, ui::Control* parent, const QString& name, const QString& glyph,
                           float glyphSize, const QString& caption, ui::Label*& glyphLabel, ui::Label*& captionLabel) {
    auto* tile = new ui::Rectangle(owner);
    tile->SetName(name);
    tile->SetAlign(ui::AlignLayout::Left);
    tile->SetWidth(50);
    tile->SetHeight(73);
    tile->SetMargins(ui::Bounds(0, 0, 8, 0));
    // The tile itself takes the clicks, because FillView sets OnClick on it. Both labels below
    // switch their hit test off so that they do not catch a press meant for the tile.
    tile->SetHitTest(true);
    tile->SetParent(parent);
    glyphLabel = frames::AddLabel(owner, tile, name + QStringLiteral("draw"), ui::AlignLayout::Client, glyphSize,
                                  TSubControllerDocument::kTileStroke, glyph);
    glyphLabel->SetFontFamily(ui::IconFontFamily());
    glyphLabel->SetTextAlign(ui::TextAlign::Center);
    glyphLabel->SetHitTest(false);
    // The caption also forms the component name: "Pen" gives "lblPen", so a tile's caption has to
    // be usable in a name.
    captionLabel = frames::AddLabel(owner, tile, QStringLiteral("lbl") + caption, ui::AlignLayout::Bottom, 12, 0xFF333333,
                                    caption);
    captionLabel->SetHeight(20);
    captionLabel->SetTextAlign(ui::TextAlign::Center);
    captionLabel->SetHitTest(false);
    return tile;
}

}  // namespace

// ---- the frame ------------------------------------------------------------------------------------

TSubViewFrmDocument::TSubViewFrmDocument(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmDocument"));
    SetSize(599, 730);

    layTop = AddDocumentBar(this, this, QStringLiteral("layTop"), ui::AlignLayout::Top, 48);
    lblTitle = frames::AddLabel(this, layTop, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, kDocumentTitleColor,
                                QStringLiteral("Document"));
    lblTitle->SetTextAlign(ui::TextAlign::Leading);
    lblTitle->SetFontStyle(ui::FontBold);

    // The start position 60 lies below the 48 high title bar at 0, which keeps the tools under the
    // title when both align to the top.
    layTools = AddDocumentBar(this, this, QStringLiteral("layTools"), ui::AlignLayout::Top, 81, 60);
    pPen = AddToolTile(this, layTools, QStringLiteral("pPen"), QStringLiteral("&"), 32, QStringLiteral("Pen"), pPendraw, lblPen);
    pMove = AddToolTile(this, layTools, QStringLiteral("pMove"), QStringLiteral("X"), 36, QStringLiteral("Move"), pMovedraw,
                        lblMove);
    // The page buttons from the right: ">|", ">", the counter, "<", "|<".
    btnLast = AddDocumentButton(this, layTools, QStringLiteral("btnLast"), QStringLiteral(">|"), ui::AlignLayout::Right, 53);
    btnNext = AddDocumentButton(this, layTools, QStringLiteral("btnNext"), QStringLiteral(">"), ui::AlignLayout::Right, 53);
    lblPageNumber = frames::AddLabel(this, layTools, QStringLiteral("lblPageNumber"), ui::AlignLayout::Right, 14,
                                     kDocumentTitleColor, QStringLiteral("Page xx of yy"));
    lblPageNumber->SetWidth(120);
    lblPageNumber->SetTextAlign(ui::TextAlign::Center);
    lblPageNumber->SetFontStyle(ui::FontBold);
    btnPrevious = AddDocumentButton(this, layTools, QStringLiteral("btnPrevious"), QStringLiteral("<"), ui::AlignLayout::Right, 53);
    Z = AddDocumentButton(this, layTools, QStringLiteral("Z"), QStringLiteral("|<"), ui::AlignLayout::Right, 53);
    for (TKelvaneButton* button : {btnLast, btnNext, btnPrevious, Z}) {
        // Replaces the margins AddDocumentButton gave. The vertical 10 makes the page buttons
        // lower than the tool tiles beside them.
        button->SetMargins(ui::Bounds(2, 10, 2, 10));
        button->SetShowBorder(true);
    }

    layBottom = AddDocumentBar(this, this, QStringLiteral("layBottom"), ui::AlignLayout::Bottom, 64, 660);
    btnCancel = AddDocumentButton(this, layBottom, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), ui::AlignLayout::Left, 90);
    btnCancel->SetFontColor(0xFFCC0000);
    btnDone = AddDocumentButton(this, layBottom, QStringLiteral("btnDone"), QStringLiteral("Done"), ui::AlignLayout::Right, 90);
    btnDone->SetFontStyle(ui::FontBold);
    btnOverwrite = AddDocumentButton(this, layBottom, QStringLiteral("btnOverwrite"), QStringLiteral("Overwrite"),
                                     ui::AlignLayout::Right, 110);
    // Client alignment gives the warning the space left between Cancel and the buttons on the
    // right, hence the word wrap.
    lblDocumentExists = frames::AddLabel(this, layBottom, QStringLiteral("lblDocumentExists"), ui::AlignLayout::Client, 16,
                                         kDocumentExistsColor,
                                         QStringLiteral("The document already exists. You could overwrite it or make a copy of it."));
    lblDocumentExists->SetFontStyle(ui::FontBold);
    lblDocumentExists->SetWordWrap(true);
    lblDocumentExists->SetTextAlign(ui::TextAlign::Center);

    ImagePaintBox1 = new TImagePaintBox(this);
    ImagePaintBox1->SetName(QStringLiteral("ImagePaintBox1"));
    ImagePaintBox1->SetAlign(ui::AlignLayout::Client);
    ImagePaintBox1->SetMargins(ui::Bounds(12, 4, 12, 4));
    ImagePaintBox1->SetParent(this);
}

// ---- the pop-up -----------------------------------------------------------------------------------

TSubControllerDocument::TSubControllerDocument()
    : TSubController(kSizeFactor, TOverlayTap::Cancel), dto(std::make_unique<TSubControllerTextDocumentDTO>()) {}

// Defined here because the header only forward-declares TSignableDocuments, and destroying the
// unique_ptr to it needs the complete type.
TSubControllerDocument::~TSubControllerDocument() = default;

// DocumentView() casts the view to TSubViewFrmDocument without a check, so this must keep
// returning that type.
TSubViewFrame* TSubControllerDocument::CreateView(ui::Component* owner) { return new TSubViewFrmDocument(owner); }

void TSubControllerDocument::FillView() {
    TSubViewFrmDocument& frame = *DocumentView();
    TSignableDocument* document = dto->document;
    // Layout has to be settled before the paint box is used: ResizeBitmap and the bigImage test
    // below both read the box's current width and height.
    background->Realign();
    frame.Realign();

    // The pen glyph (the form's "&&" is the escaped form of one ampersand).
    frame.pPendraw->SetText(ui::DesignText(QStringLiteral("&&")));
    frame.pPen->OnClick = [this](rtl::TObject*) { SetTool(TTool::fdPen); };
    frame.pMove->OnClick = [this](rtl::TObject*) { SetTool(TTool::fdMove); };
    frame.lblTitle->SetText(document ? document->name : QString());

    TImagePaintBox& box = *frame.ImagePaintBox1;
    // Records the laid-out size in the box. LoadFromBitmap cuts the visible part to that recorded
    // size, so loading a page first would use the size the box had when it was constructed.
    box.ResizeBitmap();
    int width = 0, height = 0;
    if (document && document->pages.Count() > 0) {
        currentPageIndex = 0;
        // Also sets pageMissing, which the pen's visibility and the starting tool below depend on.
        // Without pages it keeps its initial false, and width and height stay 0, so the image does
        // not count as big.
        LoadPage(0);
        width = box.FullImage().Width();
        height = box.FullImage().Height();
    }

    // A list read for this pop-up alone. Done and Overwrite change it in memory, and the file sees
    // nothing of it until StoreAndClose. It is null when the documents cannot be read, and the
    // name then counts as unique.
    currentDocuments = documentlist::Read(Application() ? Application()->CurrentFile() : nullptr);
    dto->isUnique = true;
    if (currentDocuments && document) {
        for (const TSignableDocument* entry : currentDocuments->documents)
            if (entry && entry->name == document->name) dto->isUnique = false;
    }
    // A document already in the file finds its own entry in the loop above. That is no name
    // conflict, so the result is taken back for it.
    if (!dto->isNewDocument) dto->isUnique = true;

    // One side is enough: in a box of 575 by 500, a page of 400 by 501 is big and gets the Move
    // tile.
    bigImage = width > box.Width() || height > box.Height();
    // Having no document counts as signed, so the pop-up then offers neither the pen nor a button
    // that stores.
    const bool isSigned = !document || document->isSigned;
    penOffered = !isSigned;
    frame.lblDocumentExists->SetVisible(false);
    if (isSigned) {
        frame.btnOverwrite->SetVisible(false);
        frame.btnDone->SetVisible(false);
    } else if (dto->isUnique && dto->isNewDocument) {
        // New document with a free name: Done adds it to the list, and there is nothing to
        // overwrite.
        frame.btnOverwrite->SetVisible(false);
        frame.btnDone->SetText(QStringLiteral("Done"));
    } else if (dto->isUnique) {
        // Document already in the file: the button reads "Done" but runs Overwrite, so the
        // existing entry is replaced. Running Done() here would add a second entry of the same
        // name.
        frame.btnOverwrite->SetText(QStringLiteral("Done"));
        frame.btnDone->SetVisible(false);
    } else {
        // New document whose name is taken: the user chooses between replacing the entry and
        // adding a copy under a new name, and the warning explains why.
        frame.btnOverwrite->SetText(QStringLiteral("Overwrite"));
        frame.btnDone->SetText(QStringLiteral("Copy"));
        frame.lblDocumentExists->SetVisible(true);
    }
    // Panning comes first, even for a signed document, so that a big page can be seen whole. A
    // small page starts with the pen, or with no tool when signed.
    chosenTool = bigImage ? TTool::fdMove : isSigned ? TTool::fdNone : TTool::fdPen;
    frame.pMove->SetVisible(bigImage);
    box.SetThickness(kPenThickness);
    // The page shown decides whether the pen is offered (never on a missing page).
    frame.pPen->SetVisible(penOffered && !pageMissing);
    // The box gets no tool on a missing page while chosenTool stays on the pen, so GoToPage can
    // give the pen back on the next page that exists.
    box.SetFuncDraw(pageMissing && chosenTool == TTool::fdPen ? TTool::fdNone : chosenTool);
    // Reads the tool back from the box, so it has to follow SetFuncDraw.
    HighlightTools();
    UpdatePageCounter();

    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.btnOverwrite->OnClick = [this](rtl::TObject*) { Overwrite(); };
    frame.Z->OnClick = [this](rtl::TObject*) { GoToPage(0); };
    frame.btnLast->OnClick = [this](rtl::TObject*) {
        // With a document but no pages the index becomes -1, which GoToPage turns away. The check
        // here covers the dereference of a null document.
        if (dto->document) GoToPage(dto->document->pages.Count() - 1);
    };
    // No bounds check is needed at either end: on the last of 3 pages this asks for index 3, and
    // GoToPage ignores it.
    frame.btnNext->OnClick = [this](rtl::TObject*) { GoToPage(currentPageIndex + 1); };
    frame.btnPrevious->OnClick = [this](rtl::TObject*) { GoToPage(currentPageIndex - 1); };
}

// Needs a document and an index within its pages, which both callers check first. Loading also
// clears the box's modified flag, so strokes not yet written are lost here.
void TSubControllerDocument::LoadPage(int index) {
    TSubViewFrmDocument& frame = *DocumentView();
    documentpages::TDocumentPage page = documentpages::LoadPage(*dto->document, index);
    pageMissing = page.missing;
    frame.ImagePaintBox1->LoadFromBitmap(page.bitmap);
}

void TSubControllerDocument::GoToPage(int index) {
    TSignableDocument* document = dto->document;
    if (!document || document->pages.Count() == 0) return;
    if (index < 0 || index >= document->pages.Count()) return;
    TSubViewFrmDocument& frame = *DocumentView();
    // Must come before currentPageIndex changes: SaveShownPage writes the box's image to that
    // index, and would otherwise put the old page's strokes over the new page.
    if (frame.ImagePaintBox1->IsModified()) SaveShownPage();
    currentPageIndex = index;
    LoadPage(index);
    // The pen never draws on a missing page's placeholder.
    frame.pPen->SetVisible(penOffered && !pageMissing);
    // A local copy, so that stepping over a missing page does not forget the user's choice in
    // chosenTool.
    TTool tool = chosenTool;
    if (pageMissing && tool == TTool::fdPen) tool = TTool::fdNone;
    frame.ImagePaintBox1->SetFuncDraw(tool);
    HighlightTools();
    UpdatePageCounter();
}

void TSubControllerDocument::SaveShownPage() {
    TSignableDocument* document = dto->document;
    // While pageMissing is set the box holds the placeholder, and writing it would store the
    // placeholder as the page's content.
    if (!document || document->pages.Count() == 0 || pageMissing) return;
    TImagePaintBox& box = *DocumentView()->ImagePaintBox1;
    const bool modified = box.IsModified();
    // The flag changes only after a successful write. An untouched page does not sign the
    // document, and a document already signed stays so.
    if (documentpages::SavePage(*document, currentPageIndex, box.SaveToJpeg())) document->isSigned = document->isSigned || modified;
}

void TSubControllerDocument::SetTool(TTool tool) {
    // Guards the pen apart from the tile's visibility, so a direct call cannot put it on a signed
    // document or a missing page either. Move is accepted at any time.
    if (tool == TTool::fdPen && (!penOffered || pageMissing)) return;
    chosenTool = tool;
    DocumentView()->ImagePaintBox1->SetFuncDraw(tool);
    HighlightTools();
}

void TSubControllerDocument::HighlightTools() {
    TSubViewFrmDocument& frame = *DocumentView();
    // Both tiles go back to grey first, so at most one ends up highlighted. With fdNone both stay
    // grey.
    for (ui::Rectangle* tile : {frame.pPen, frame.pMove}) {
        tile->SetStroke(ui::Stroke::Solid(kTileStroke, 1));
        tile->SetFillColor(kTileFill);
    }
    frame.pPendraw->SetFontColor(kTileStroke);
    frame.pMovedraw->SetFontColor(kTileStroke);
    const TTool tool = frame.ImagePaintBox1->FuncDraw();
    ui::Rectangle* current = tool == TTool::fdPen ? frame.pPen : tool == TTool::fdMove ? frame.pMove : nullptr;
    if (current) {
        current->SetStroke(ui::Stroke::Solid(ui::Colors::Black, 3));
        current->SetFillColor(ui::Colors::White);
        (current == frame.pPen ? frame.pPendraw : frame.pMovedraw)->SetFontColor(ui::Colors::Black);
    }
    frame.pPen->Repaint();
    frame.pMove->Repaint();
}

void TSubControllerDocument::UpdatePageCounter() {
    // The index counts from 0 and the display from 1: index 0 of 3 pages reads "page 1 of 3", and
    // without pages it reads "page 0 of 0".
    const int count = dto->document ? dto->document->pages.Count() : 0;
    DocumentView()->lblPageNumber->SetText(QStringLiteral("page %1 of %2").arg(count ? currentPageIndex + 1 : 0).arg(count));
}

// Tries numbers upwards and compares exactly, including case. If the list holds "Plan" and "Plan
// {1)", the result for "Plan" is "Plan {2)". Without a list the first candidate is returned.
QString TSubControllerDocument::CopyName() const {
    const QString name = dto->document ? dto->document->name : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 {%2)").arg(name).arg(n);
        bool taken = false;
        if (currentDocuments) {
            for (const TSignableDocument* entry : currentDocuments->documents)
                if (entry && entry->name == candidate) taken = true;
        }
        if (!taken) return candidate;
    }
}

void TSubControllerDocument::Done() {
    TSubViewFrmDocument& frame = *DocumentView();
    DisableForClosing({frame.btnDone});
    if (dto->document) {
        // Renames the opener's document itself, before it is copied, so that the list entry and
        // the opener's object carry the same name.
        if (!dto->isUnique) dto->document->name = CopyName();
        // Comes before the copy because it may set isSigned, which the stored entry has to
        // include.
        SaveShownPage();
        // The list receives its own copy through release(), since dto->document belongs to the
        // opener.
        if (currentDocuments) currentDocuments->documents.Add(documentlist::Copy(*dto->document).release());
    }
    StoreAndClose();
}

void TSubControllerDocument::Overwrite() {
    TSubViewFrmDocument& frame = *DocumentView();
    DisableForClosing({frame.btnDone, frame.btnOverwrite});
    if (dto->document) {
        SaveShownPage();
        if (currentDocuments) {
            for (int i = 0; i < currentDocuments->documents.Count(); ++i) {
                const TSignableDocument* entry = currentDocuments->documents[i];
                // There is no break, so entries sharing the name are all replaced, each by a
                // separate copy. When no entry matches, the list stays as it was and nothing is
                // added.
                if (entry && entry->name == dto->document->name)
                    currentDocuments->documents.SetItem(i, documentlist::Copy(*dto->document).release());
            }
        }
    }
    StoreAndClose();
}

void TSubControllerDocument::StoreAndClose() {
    IApplicationServices* app = Application();
    TIBF_File* file = app ? app->CurrentFile() : nullptr;
    if (currentDocuments && file) {
        // The list has to be in the file before the file is stamped and saved, or the save would
        // miss it.
        documentlist::Write(file, *currentDocuments);
        // Stamped here, as leaving the overview stamps a change: after this save that
        // leave finds nothing changed.
        app->UpdateHash(file, false, true);
        app->SaveAnchor();
    } else if (dto->document) {
        LogMessage(ltExcept, QStringLiteral("Document %1 was not stored: the file's documents cannot be read").arg(dto->document->name));
    }
    // The pop-up closes on the failure path as well, with the log entry as the only trace. Close
    // comes last, and no member is touched after it.
    currentDocuments.reset();
    Close();
}
