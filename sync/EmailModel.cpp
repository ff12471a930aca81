/*
 * Builds one attachment on the heap and hands it to the e-mail's list; duplicates and empty
 * strings are added alike.
 */
#include "sync/EmailModel.h"

void TKVEModel_Email::AddAttachment(const QString& attachmentType, const QString& attachmentFilename,
                                    const QString& attachmentData) {
    auto* item = new TKVEModel_EmailAttachment();
    item->attachment = attachmentData;
    item->attachmentType = attachmentType;
    item->attachmentFilename = attachmentFilename;
    attachments.Add(item);
}
