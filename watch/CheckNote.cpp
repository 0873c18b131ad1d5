#include "watch/CheckNote.h"

namespace {

// Failures where the server did not answer, as opposed to an answer or an
// address that is of no use.
bool IsSilence(TNetFailure failure)
{
    switch (failure) {
    case TNetFailure::NoConnection:
    case TNetFailure::ConnectTimeout:
    case TNetFailure::Stalled:
    case TNetFailure::TooSlow:
    case TNetFailure::ConnectionLost:
    case TNetFailure::BodyCutShort:
        return true;
    default:
        return false;
    }
}

QString PicturesText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("no new pictures");
    if (count == 1)
        return QStringLiteral("1 new picture");
    return QStringLiteral("%1 new pictures").arg(count);
}

} // namespace

QString CheckResultText(const TCheckResult &result)
{
    if (!result.opened || result.failure == TNetFailure::TooLarge) {
        if (result.cancelled || result.failure == TNetFailure::Cancelled)
            return QStringLiteral("cancelled, nothing read");
        return (IsSilence(result.failure) ? QStringLiteral("no answer from the server: ")
                                          : QStringLiteral("page not read: ")) +
               result.failureText;
    }
    if (result.unchanged)
        return QStringLiteral("page not changed");
    if (result.gone && result.status == 410)
        return QStringLiteral("thread gone (HTTP 410)");
    if (result.gone)
        return QStringLiteral("thread gone (404 page)");
    if (!result.PageCame())
        return (result.status > 0 ? QStringLiteral("HTTP %1").arg(result.status)
                                  : QStringLiteral("unreadable status")) +
               QStringLiteral(", page not scanned");

    QString text = PicturesText(result.newPictures);
    if (result.cancelled || result.failure == TNetFailure::Cancelled)
        text += QStringLiteral(" (reading cancelled)");
    else if (result.failure != TNetFailure::None)
        text += QStringLiteral(" (page cut short: ") + result.failureText + QLatin1Char(')');
    return text;
}
