#pragma once
// The image document pop-up: the pages of an image document (a signable document whose
// pages are JPEG images) one at a time in an image paint box. The user signs or marks
// a page with the pen, pans a page larger than the box, pages with "|<", "<", ">" and
// ">|" (a page drawn on is written when it is left), and closes with:
//  - Done: a new document is added to the open file's documents (as a numbered copy
//    "<name> {n)" when the name is taken, the button then reading "Copy");
//  - Overwrite (reading "Done" for a document already in the file): the document
//    replaces every entry of its name;
//  - Cancel or a tap on the grey overlay: the list is not written (pages already
//    written while paging stay written).
// Done and Overwrite store the list, stamp the file as changed (its modification date
// and the current stage's history) and save. A signed document opens read-only. A page
// whose file is not on the device shows the red "Document is missing!" placeholder
// without the pen, and is never written. Writing a page makes the document signed.

#include "screens/documents/ImagePaintBox.h"
#include "screens/frames/SubController.h"

#include <memory>

class TKelvaneButton;
class TSignableDocument;
class TSignableDocuments;
namespace ui {
class Label;
class Layout;
class Text;
}  // namespace ui

class TSubControllerTextDocumentDTO : public rtl::TObject {
public:
    // The document; the opener's.
    TSignableDocument* document = nullptr;
    // No other entry of the file has the document's name (computed by Present).
    bool isUnique = true;
    // The document is not yet in the file's list.
    bool isNewDocument = false;
    bool isCopy = false;
    bool isOverwrite = false;
};

class TSubViewFrmDocument : public TSubViewFrame {
public:
    explicit TSubViewFrmDocument(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmDocument"); }

    ui::Layout* layTop = nullptr;
    ui::Label* lblTitle = nullptr;
    ui::Layout* layTools = nullptr;
    ui::Rectangle* pPen = nullptr;
    ui::Label* pPendraw = nullptr;
    ui::Label* lblPen = nullptr;
    ui::Rectangle* pMove = nullptr;
    ui::Label* pMovedraw = nullptr;
    ui::Label* lblMove = nullptr;
    TKelvaneButton* Z = nullptr;
    TKelvaneButton* btnPrevious = nullptr;
    ui::Label* lblPageNumber = nullptr;
    TKelvaneButton* btnNext = nullptr;
    TKelvaneButton* btnLast = nullptr;
    TImagePaintBox* ImagePaintBox1 = nullptr;
    ui::Layout* layBottom = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    ui::Label* lblDocumentExists = nullptr;
    TKelvaneButton* btnOverwrite = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerDocument : public TSubController {
public:
    static constexpr float kPenThickness = 2;
    static constexpr ui::TAlphaColor kTileStroke = 0xFF808080;
    static constexpr ui::TAlphaColor kTileFill = 0xFFE0E0E0;

    TSubControllerDocument();
    ~TSubControllerDocument() override;

    // Done (or Copy): adds the document to the file's list.
    void Done() override;
    // Replaces the entries of the document's name.
    void Overwrite();
    // Shows page `index` (nothing without pages or outside them); a page drawn on is
    // written first.
    void GoToPage(int index);
    // The tool tiles.
    void SetTool(TImagePaintBox::TFunctionDraw tool);

    // "<name> {n)" for the first n from 1 that no entry of the file's list has.
    QString CopyName() const;

    TSubViewFrmDocument* DocumentView() const { return static_cast<TSubViewFrmDocument*>(view); }
    bool IsBigImage() const { return bigImage; }
    // The page shown is the placeholder of a missing page.
    bool IsPageMissing() const { return pageMissing; }

    std::unique_ptr<TSubControllerTextDocumentDTO> dto;
    std::unique_ptr<TSignableDocuments> currentDocuments;
    int currentPageIndex = 0;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void LoadPage(int index);
    // Writes the page shown when it may be written; the document becomes signed when
    // the page was drawn on.
    void SaveShownPage();
    void HighlightTools();
    void UpdatePageCounter();
    // Stores the list in the file and saves; then closes.
    void StoreAndClose();

    bool bigImage = false;
    bool pageMissing = false;
    // The pen is offered for the document (not signed).
    bool penOffered = false;
    // The tool chosen when the pop-up opened (or by a tile since).
    TImagePaintBox::TFunctionDraw chosenTool = TImagePaintBox::TFunctionDraw::fdNone;
};
