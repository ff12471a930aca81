/*
 * Downloads program descriptors, then whole programs one at a time, into the lists of
 * TKVEPrograms. Both listing calls go through GetDescriptors, which empties the descriptors, the
 * programs and the refused reports, while GetProgram appends to the last two; a listing therefore
 * has to come before the program downloads, not between them. GetProgram first turns a textual
 * fundingSources member of the parsed reply into JSON nodes, then reads the model from the changed
 * reply, and last takes out report templates that do not unpack.
 */
#include "sync/ProgramsClient.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/net/Zlib.h"
#include "platform/rtl/StrUtils.h"
#include "sync/ServerConnection.h"

namespace {

// The text of zipped funding sources: Base64 (line breaks ignored) of a zlib stream
// of UTF-8 text, inflating to no more than maxBytes.
QString UnzipFundingSources(const QString& text, const QString& programID, qint64 maxBytes) {
    // Caught only to log which program was affected. The rethrow lets GetProgram fail as a whole,
    // so a program is not kept with its funding sources missing because of a bad stream.
    try {
        return QString::fromUtf8(net::ZlibInflate(rtl::DecodeBase64(text), maxBytes));
    } catch (const rtl::Exception& e) {
        LogMessage(ltInfo, QStringLiteral("FundingSources of program %1 refused: %2").arg(programID, e.Message()));
        throw;
    }
}

// Each report template's content as the program's caches unpack it: Base64 of a zlib
// stream (Base64 of plain text when it holds "{"). One that does not unpack leaves the
// program, which is kept without it, and is noted in `refused`; one that inflates
// beyond the caches' bound stays, and the caches leave it out with a line of their own.
void LeaveOutUnreadableReports(TKVEModel_Program& program, const QString& programID, qint64 maxBytes,
                               QList<TKVERefusedReport>& refused) {
    if (!program.reports) return;
    auto& reports = program.reports->reports;
    // Filled by prepending, so the indexes run from high to low. With reports 1 and 3 unreadable
    // the list is 3, 1; deleting 1 first would move report 3 to index 2 and the second deletion
    // would hit the wrong one.
    QList<int> unreadable;
    for (int i = 0; i < reports.Count(); ++i) {
        const TKVEModel_ProgramReport* report = reports[i];
        if (!report) continue;
        try {
            const QByteArray bytes = rtl::DecodeBase64(report->content);
            // The inflated bytes are dropped: the call is made only to see whether it raises.
            // Content with a brace skips it.
            if (!report->content.contains(QLatin1Char('{'))) net::ZlibInflate(bytes, maxBytes);
        } catch (const net::EZlibTooLarge&) {
        } catch (const rtl::Exception& e) {
            refused.append({programID, program.title, report->id, report->title,
                            QStringLiteral("its content is not the Base64 of a zlib stream: ") + e.Message()});
            unreadable.prepend(i);
        }
    }
    for (const int i : unreadable) reports.Delete(i);
}

}  // namespace

// The lists are emptied before the request goes out, so a failed listing leaves nothing from an
// earlier one.
bool TKVEPrograms::GetDescriptors(const QString& resource, int& responseCode, QString& errorString) {
    programDescriptors.Clear();
    programs.Clear();
    refusedReports.clear();
    return KVEGetArray(*fSession, fSession->NewGetRequest(resource), responseCode, errorString, [this](const json::Node& element) {
        // release() ends the unique_ptr's hold on the descriptor, leaving the list to hold it.
        programDescriptors.Add(json::JsonToObject<TKVEModel_ProgramDescriptor>(element).release());
    });
}

bool TKVEPrograms::GetAssignedPrograms(int& responseCode, QString& errorString) {
    return GetDescriptors(QStringLiteral("Programs/AssignedPrograms"), responseCode, errorString);
}

bool TKVEPrograms::GetAllPrograms(int& responseCode, QString& errorString) {
    return GetDescriptors(QStringLiteral("Programs"), responseCode, errorString);
}

// Returns true only once the program is in `programs`. A responseCode of 0 means no reply came
// back; 200 together with false means that the reply arrived but could not be turned into a
// program.
bool TKVEPrograms::GetProgram(const QString& programID, int& responseCode, QString& errorString) {
    errorString.clear();
    responseCode = 0;
    bool result = false;
    KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEPrograms.GetProgram ---------------> Start "));
    try {
        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("Programs/Program"));
        request.query.append({QStringLiteral("id"), programID});
        request.query.append({QStringLiteral("zipFundingSources"), QStringLiteral("true")});
        KVETrace(QStringLiteral("[KVE Call Process Request GET Programs/Program START]: [") + KVENowText() + QStringLiteral("] ... "));
        const net::RestResponse& reply = fSession->Execute(request);
        KVETrace(QStringLiteral("[KVE Call Process Reponse END]: [") + KVENowText() + QStringLiteral("] ... "));
        responseCode = reply.status;
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = fSession->ParseResponse();
            if (json::Object* object = value ? value->AsObject() : nullptr) {
                const json::Node* member = object->Find(u"fundingSources");
                // A funding-source member that is already an object skips this block and is read
                // as it stands.
                if (member && member->IsString()) {
                    // A text in place of the funding-source object: plain JSON text, or
                    // Base64 of a zlib stream of it. The member then holds what the text
                    // holds, or leaves the model when that is too short to be JSON.
                    const QString text = member->AsString()->Value();
                    // A brace is not in the Base64 alphabet, so finding one marks plain JSON text:
                    // {"a":1} is taken as it is, and a non-empty text without a brace is decoded
                    // and inflated. An empty text is neither.
                    const bool zipped = !text.isEmpty() && !text.contains(QLatin1Char('{'));
                    QString fundingSources = text;
                    if (!zipped && !text.isEmpty())
                        LogMessage(ltInfo, QStringLiteral("FundingSources is a plain text string, no compression"));
                    if (zipped) {
                        KVETrace(QStringLiteral("[Decompression FundingSources Process START]: [") + KVENowText() + QStringLiteral("] ..."));
                        fundingSources = UnzipFundingSources(text, programID, fMaxFundingSourceBytes);
                    }
                    // Goes backwards because a removal shifts the later members down, and removes
                    // every member of that name so that the one added below is the only one.
                    // `text` was copied out beforehand, and `member` is not used after this loop.
                    for (int i = object->Count() - 1; i >= 0; --i)
                        if (object->Name(i) == QLatin1String("fundingSources")) object->Remove(i);
                    // Two characters is the length of {}. An empty text arrives here with size 0,
                    // and the program is then read without the member. Text that json::Parse
                    // rejects by raising ends in the catch-all, with no program added.
                    if (fundingSources.size() >= 2) {
                        object->Add(QStringLiteral("fundingSources"), json::Parse(fundingSources));
                        if (zipped) LogMessage(ltInfo, QStringLiteral("Unzipped the base64 converted FundingSources string into JSON"));
                    }
                    if (zipped)
                        KVETrace(QStringLiteral("[Decompression FundingSources Process END]: [") + KVENowText() + QStringLiteral("] ..."));
                }
                KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEPrograms.GetProgram: reading the program model"));
                std::unique_ptr<TKVEModel_Program> program = json::JsonToObject<TKVEModel_Program>(*object);
                // Done before the program joins the list, so `programs` never shows a report
                // refused here. The bound is the class default, not fMaxFundingSourceBytes, which
                // limits the funding sources above.
                LeaveOutUnreadableReports(*program, programID, DefaultMaxFundingSourceBytes, refusedReports);
                KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEPrograms.GetProgram: program model read"));
                KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEPrograms.GetProgram: adding the program"));
                programs.Add(program.release());
                KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEPrograms.GetProgram: program added"));
                result = true;
            } else {
                // errorString stays empty on this path; the session's unreadable-reply text is
                // what tells the caller why.
                fSession->SetUnreadableReply(value ? QStringLiteral("it is not a JSON object") : QStringLiteral("it is empty"));
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        // Also reached when unzipping or reading the model raises. responseCode keeps the status
        // if the reply had arrived.
        errorString = fSession->CriticalText();
        fSession->KeepUnreadableReply();
    }
    KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEPrograms.GetProgram ---------------> End "));
    return result;
}
