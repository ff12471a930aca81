#pragma once
// TKVEEmails: sends an e-mail through the server.

#include <QByteArray>
#include <QString>

class TKVEToken;
class TKVEModel_Email;

// The request body of the e-mail ("null" for none): its JSON text in UTF-8, written
// once into a buffer taken at its final size. The attachments are the bulk of it, so
// no other copy of the whole message is made on the way.
QByteArray EmailRequestBody(const TKVEModel_Email* email);

class TKVEEmails {
public:
    explicit TKVEEmails(TKVEToken* session) : fSession(session) {}

    // PUT "Email?accessToken=.." with the e-mail model. 200 succeeds; otherwise 400
    // and 500 give "WARNING: Kelvane Cloud API Error: " + the reply's content, 401 the
    // authentication text, any other status "WARNING: Kelvane Cloud API Error: (HTTP
    // <status>): <content>". The responseCode parameter is an input the method does
    // not write.
    bool PutEmail(const TKVEModel_Email* email, int responseCode, QString& errorString);

private:
    TKVEToken* fSession;
};
