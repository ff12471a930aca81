#pragma once
// TKVEPrograms: the client of the programs. It lists the programs assigned to the
// user and downloads one program at a time, unpacking its funding sources when the
// server sends them zipped (Base64 of a zlib stream).

#include "platform/meta/Collections.h"
#include "documents/ProgramModel.h"
#include "sync/ProgramDescriptor.h"

#include <QList>
#include <QString>

class TKVEToken;

// A report template left out of a program because its content does not unpack.
struct TKVERefusedReport {
    QString programID;
    QString programTitle;
    QString reportID;
    QString reportTitle;
    QString why;
};

class TKVEPrograms {
public:
    static constexpr qint64 DefaultMaxFundingSourceBytes = qint64(64) * 1024 * 1024;

    explicit TKVEPrograms(TKVEToken* session) : fSession(session) {}

    // GET "Programs/AssignedPrograms": empties the lists, keeps the descriptors.
    bool GetAssignedPrograms(int& responseCode, QString& errorString);
    // GET "Programs": all programs' descriptors, kept like GetAssignedPrograms.
    bool GetAllPrograms(int& responseCode, QString& errorString);
    // GET "Programs/Program" with "id" and "zipFundingSources" = "true": appends the
    // program to `programs` (which it does not empty). A "fundingSources" text
    // without "{" is Base64 of a zlib stream of the funding sources' JSON, a text with
    // "{" that JSON itself; either is put in the text's place before the model is
    // read, and a text too short for JSON (the empty one) leaves the program without
    // funding sources. A text that cannot be decoded, inflates beyond the limit or is
    // not JSON fails the call with the "CRITICAL" text. A report template whose
    // content is not the Base64 of a zlib stream (nor of plain text holding "{") is
    // left out of the program, which is kept without it, and noted in
    // `refusedReports`. A 200 reply that does not read leaves why in the session's
    // UnreadableReply().
    bool GetProgram(const QString& programID, int& responseCode, QString& errorString);

    // The limit on the size a zipped funding-source text may inflate to.
    void SetMaxFundingSourceBytes(qint64 bytes) { fMaxFundingSourceBytes = bytes; }

    meta::TObjectList<TKVEModel_ProgramDescriptor> programDescriptors;
    meta::TObjectList<TKVEModel_Program> programs;
    // The report templates GetProgram left out, in the order met.
    QList<TKVERefusedReport> refusedReports;

private:
    bool GetDescriptors(const QString& resource, int& responseCode, QString& errorString);

    TKVEToken* fSession;
    qint64 fMaxFundingSourceBytes = DefaultMaxFundingSourceBytes;
};
