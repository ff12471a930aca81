/*
 * Serves photos and logos as Base64 JSON and passes documents built by the report page on to the
 * host. Both POST handlers take the same path: ReadDocument parses the body, the page count is
 * held against the server's limit, a list of file names is gathered, DocumentJson writes the
 * signable document, and OnMainThread delivers it through the host. Files are read and written on
 * the request's own thread. File names go through PlainFilePath, and the GET photo and POST pdf
 * handlers take its empty result as a refusal.
 */
#include "reportserver/PhotoRoutes.h"

#include "model/ApplicationFolders.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "reportserver/PhotoDTOs.h"
#include "reportserver/ReportServer.h"
#include "documents/SignableDocuments.h"
#include "sync/LogoAssociations.h"

#include <QFile>
#include <QSaveFile>
#include <mutex>
#include <stdexcept>

using namespace reportserver;

namespace {

// The answer of both GET routes: the bytes in Base64, lines of 76 characters.
void PhotoAnswer(TReportAnswer& a, const QByteArray& bytes) {
    TPhotoDTO dto;
    dto.photo = rtl::EncodeBase64(bytes);
    a.SetJson(json::ObjectToJsonString(&dto));
    a.SetCors(kAllMethods);
    a.NoStore();
}

// The document a POST hands on, written as JSON.
QString DocumentJson(const QString& name, const QStringList& pages, bool storedAsPhotos) {
    TSignableDocument document;
    document.name = name;
    for (const QString& page : pages) document.pages.Add(page);
    document.isSigned = false;
    document.isStoredAsPhotos = storedAsPhotos;
    return json::ObjectToJsonString(&document);
}

// Never returns null: a body that yields no object becomes an exception, which the catch blocks of
// both POST handlers answer with 500. The callers can therefore use the result without a check.
std::unique_ptr<TSignableDocumentDTO> ReadDocument(const QByteArray& body) {
    std::unique_ptr<TSignableDocumentDTO> dto =
        json::JsonToObject<TSignableDocumentDTO>(QStringView(QString::fromUtf8(body)));
    if (!dto) throw std::runtime_error("the body is not an object");
    return dto;
}

// The logos folder's associations are read, and written when missing, by one request
// at a time.
std::mutex& LogoMutex() {
    // A function-local static is constructed once, on first use, even when several requests arrive
    // together.
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void TRestPhotoServices::Init(TReportRouter& router) {
    TReportRESTServer* server = &FServer;

    router.Add(Route("GET", "/photos/photo/{fileName}", false, true, [](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        const QString path = PlainFilePath(GetPhotoFolder(), r.Param(QStringLiteral("fileName")));
        QFile file(path);
        // A refused name and a file that cannot be opened give the same 404, so the caller cannot
        // tell them apart.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return void(a.status = 404);
        PhotoAnswer(a, file.readAll());
    }));

    router.Add(Route("GET", "/photos/logo/{utilityName}", false, true, [](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        QByteArray bytes;
        {
            // The lock covers Initialize as well as the lookup, and the inner block releases it
            // before the Base64 text is built.
            std::lock_guard lock(LogoMutex());
            TLogoHelper logos;
            logos.Initialize();
            bytes = logos.GetLogoData(r.Param(QStringLiteral("utilityName")));
        }
        if (bytes.isEmpty()) return void(a.status = 404);
        PhotoAnswer(a, bytes);
    }));

    router.Add(Route("OPTIONS", "/photos/logo", false, false,
                     [](const TReportRequest&, TReportAnswer& a) { a.SetPreflightCors(kAllMethods); }));

    // Page images, each stored as a new photo; files written before a failure stay.
    router.Add(Route("POST", "/photos/photo", true, false, [server](const TReportRequest& r, TReportAnswer& a) {
        if (!r.HasBody()) return void(a.status = 400);
        try {
            const std::unique_ptr<TSignableDocumentDTO> dto = ReadDocument(r.body);
            // Checked before any page is decoded, so a request with too many pages leaves no files
            // behind. A count equal to maxPages still passes.
            if (dto->pages.Count() > server->Limits().maxPages) return void(a.status = 413);
            const QString folder = GetPhotoFolder();
            QStringList names;
            for (const QString& page : dto->pages) {
                const QByteArray bytes = rtl::DecodeBase64(page);
                const QString name = TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".jpg"));
                // QSaveFile collects the data in a temporary file and puts it under the final name
                // only at commit, so a failed write leaves no partial photo. The name is generated
                // here and not taken from the request.
                QSaveFile file(PlainFilePath(folder, name));
                // A write may return -1 or fewer bytes than asked for; comparing with the full
                // size catches both before the commit.
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                    throw rtl::EInOutError(QStringLiteral("Cannot write %1").arg(name));
                names << name;
            }
            const QString document = DocumentJson(dto->identifier, names, true);
            // The document can be captured by reference because OnMainThread waits until the call
            // has run.
            server->OnMainThread(r, [&] { server->Host()->SendSignableDocumentReceived(document); });
            a.SetCors(kAllMethods);
        } catch (const EServiceUnavailable&) {
            // Passed on unchanged, so that this exception does not end up as the 500 of the
            // handler below.
            throw;
        } catch (const std::exception& e) {
            LogFormat(ltInfo, QStringLiteral("REST /photos/photo failed: %s"), {LogSafe(QString::fromUtf8(e.what()))});
            // Starts from an empty answer, dropping whatever the failed attempt had already set.
            a = TReportAnswer{};
            a.status = 500;
        }
    }));
    router.Add(Route("OPTIONS", "/photos/photo", false, false,
                     [](const TReportRequest&, TReportAnswer& a) { a.SetPreflightCors(kAllMethods); }));
    router.Add(Route("OPTIONS", "/photos/pdf", false, false,
                     [](const TReportRequest&, TReportAnswer& a) { a.SetPreflightCors(kAllMethods); }));

    // Page names, handed on as sent; each must name a file of the photo folder.
    router.Add(Route("POST", "/photos/pdf", true, false, [server](const TReportRequest& r, TReportAnswer& a) {
        if (!r.HasBody()) return void(a.status = 400);
        try {
            const std::unique_ptr<TSignableDocumentDTO> dto = ReadDocument(r.body);
            if (dto->pages.Count() > server->Limits().maxPages) return void(a.status = 413);
            const QString folder = GetPhotoFolder();
            QStringList pages;
            for (const QString& page : dto->pages) {
                // One refused name ends the whole request with 400 before the host hears of the
                // document; with three pages and a bad second one, nothing is handed on.
                if (PlainFilePath(folder, page).isEmpty()) {
                    LogFormat(ltInfo, QStringLiteral("REST /photos/pdf refused the page name %s"), {LogSafe(page)});
                    return void(a.status = 400);
                }
                pages << page;
            }
            const QString document = DocumentJson(dto->identifier, pages, false);
            server->OnMainThread(r, [&] { server->Host()->SendSignableDocumentReceived(document); });
            a.SetCors(kAllMethods);
        } catch (const EServiceUnavailable&) {
            throw;
        } catch (const std::exception& e) {
            LogFormat(ltInfo, QStringLiteral("REST /photos/pdf failed: %s"), {LogSafe(QString::fromUtf8(e.what()))});
            a = TReportAnswer{};
            a.status = 500;
        }
    }));
}
