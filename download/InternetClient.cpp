/*
 * Refuses every URL without touching the network; the header getters return false and leave their
 * arguments unwritten.
 */
#include "download/InternetClient.h"

struct TInternetClient::Private
{
};

TInternetClient::TInternetClient(const std::atomic<bool> *) : d(new Private) {}
// Defined after Private, since unique_ptr can delete only a complete type.
TInternetClient::~TInternetClient() = default;
bool TInternetClient::Open(const QString &) { return false; }
bool TInternetClient::StatusCode(QString &) const { return false; }
bool TInternetClient::ContentLength(qint64 &) const { return false; }
bool TInternetClient::ContentDisposition(QString &) const { return false; }
qint64 TInternetClient::Read(char *, qint64) { return 0; }
// Makes Read's 0 count as a failure, not the body's end.
bool TInternetClient::ReadFailed() const { return true; }
void TInternetClient::Close() {}
void TInternetClient::SetTimeouts(int, int) {}
